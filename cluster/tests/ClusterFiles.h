/*
 * Tests build plain documents, give them ids with unlabelled and write them with writeDocuments,
 * then point a Cluster at that file. After a run, docClusters reads each document's cluster from
 * the table, allClusters reads every cluster's info through nextCluster, and readDocuments reads a
 * written file back. bytesOf and squaredLength compare centroid vectors. ClusterInternals lets a
 * test call the engine's split directly, after replacing its workspace.
 */
#pragma once
// Document sets for the clustering tests, written as binary document-vector
// files, and the reading of what a run left behind.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cluster/Cluster.h"
#include "features/DocVec.h"
#include "sgt/tests/Documents.h"
#include "testing/DocVecFiles.h"
#include "testing/FailureText.h"

namespace ovix::testing {

struct LabelledDocument {
    int id = 0;
    int label = 0;
    Document entries;
};

inline void writeDocuments(const std::string& path, const std::vector<LabelledDocument>& docs) {
    // Opened with true here and false in readDocuments, where the file is read back.
    DocVec file(path, DOCVEC_FORMAT_BINARY, true);
    for (const LabelledDocument& d : docs)
        file.writeDoc(d.id, d.label, d.entries);
    // Closed before returning, so an engine opened on the path afterwards reads a complete file.
    file.close();
}

inline std::vector<LabelledDocument> unlabelled(const std::vector<Document>& docs) {
    std::vector<LabelledDocument> out;
    for (std::size_t i = 0; i < docs.size(); ++i)
        out.push_back(LabelledDocument{static_cast<int>(100 + i), 0, docs[i]});
    return out;
}

inline std::vector<int> docClusters(const Cluster& engine) {
    std::vector<int> clusters;
    // One entry per document, indexed by the document's position in the table.
    for (int i = 0; i < engine.table().documentCount(); ++i)
        clusters.push_back(engine.table().docCluster(i));
    return clusters;
}

inline std::vector<Cluster::ClusterInfo> allClusters(Cluster& engine) {
    std::vector<Cluster::ClusterInfo> clusters;
    const int n = engine.clusterCount();
    // nextCluster is called clusterCount() times, and the tests index the result by cluster
    // number.
    for (int i = 0; i < n; ++i)
        clusters.push_back(engine.nextCluster());
    return clusters;
}

inline std::vector<DocVecRecord> readDocuments(const std::string& path) {
    DocVec file(path, DOCVEC_FORMAT_BINARY, false);
    std::vector<DocVecRecord> records;
    file.forEachDoc([&](int, const DocVecRecord& r) {
        records.push_back(r);
        // Returning true goes on to the next document, so every record is collected.
        return true;
    });
    return records;
}

// The entries as the bytes a binary file holds, to compare centroids whole.
inline std::string bytesOf(const std::vector<DocVecI>& entries) {
    // The vector's raw memory: equal strings mean the same count and the same bytes, entry by
    // entry.
    return {reinterpret_cast<const char*>(entries.data()), entries.size() * sizeof(DocVecI)};
}

inline double squaredLength(const Document& d) {
    double s = 0;
    for (const DocVecI& e : d)
        s += static_cast<double>(e.weight) * e.weight;
    return s;
}

}  // namespace ovix::testing

namespace ovix {

// Reaches the engine's k-means split at any depth.
struct ClusterInternals {
    static void split(Cluster& engine, int cluster, int depth) {
        // Gives split a new workspace sized by maxCentroidFeatures before calling it.
        engine.m_workspace = SplitWorkspace(engine.maxCentroidFeatures);
        engine.split(cluster, depth);
    }
};

}  // namespace ovix
