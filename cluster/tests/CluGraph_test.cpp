/*
 * Tests the graph-cut clustering that Cluster::runGraph performs, splitting clusters top-down to a
 * given depth. Each test uses the fixture to write unlabelled documents to a scratch file and
 * build an engine on it. It then runs runGraph and reads what the cluster table holds: leaves,
 * sizes, parent chains and each document's cluster. Tests that set verbosity 1 capture stderr and
 * look for the lines runGraph prints: the forced root split, and cuts refused for size or for
 * their ncut value. The second argument to runGraph is the depth, and the third acts as the ncut
 * threshold: 0 refuses cuts, kNoLimit refuses none for their value.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "cluster/Cluster.h"
#include "cluster/tests/ClusterFiles.h"

namespace ovix {

namespace {

using namespace ovix::testing;

// Infinite, so as a threshold no cut is ever refused for its ncut value.
constexpr double kNoLimit = std::numeric_limits<double>::infinity();

// Each test gets its own scratch folder, and the input file lives inside it.
class CluGraphTest : public ::testing::Test {
protected:
    // Writes the documents with ids from 100 and label 0, then opens an engine on that file.
    // Verbosity 1 makes runGraph print the log lines the tests capture.
    std::unique_ptr<Cluster> engineOn(const std::vector<Document>& docs, int verbosity = 0) {
        writeDocuments(input, unlabelled(docs));
        auto engine = std::make_unique<Cluster>(input.c_str(), nullptr);
        engine->verbosity = verbosity;
        return engine;
    }

    // The leaves of the tree, by the table.
    static std::vector<int> leaves(const ClusterTable& table) {
        // A cluster whose child range is empty (firstChild equals endChild) counts as a leaf. This
        // includes the root, cluster 0, when it was never split.
        std::vector<int> found;
        for (int c = 0; c < table.clusterCount(); ++c)
            if (table.record(c).firstChild == table.record(c).endChild)
                found.push_back(c);
        return found;
    }

    // Declared before input, because input's initializer calls folder.file and so needs the folder
    // to exist first.
    ScratchFolder folder;
    std::string input = folder.file("docs.vec");
};

// Groups that share no word: cuts follow the graph's parts, so every group
// stays whole while there are no more leaves than groups, whichever way the
// solvers round; deeper cuts go through groups, by the dense solver up to 100
// documents and by the iterative one above.
TEST_F(CluGraphTest, CutsGoDownToTheDepthAndKeepGroupsWhole) {
    for (const auto& [count, groups] : {std::pair{96, 4}, {48, 2}, {60, 3}, {96, 8}, {400, 2}, {400, 8}}) {
        const auto docs = separatedGroups(count, groups, 6, 8);
        // Depths run while 2^depth stays at most twice the group count, and never above 4. For
        // example, 2 groups give depths 1 and 2, and 8 groups give depths 1 to 4.
        for (int depth = 1; depth <= 4 && (1 << depth) <= 2 * groups; ++depth) {
            // A fresh engine for each depth, so no table is left over from an earlier run.
            auto engine = engineOn(docs, 1);
            ::testing::internal::CaptureStderr();
            engine->runGraph(6, depth, kNoLimit, 0);
            const std::string log = ::testing::internal::GetCapturedStderr();
            const std::string where = std::to_string(groups) + " groups of " + std::to_string(count) +
                                      " documents, depth " + std::to_string(depth);
            // Any "nan" in the log means an ncut or other printed value went non-finite.
            EXPECT_EQ(log.find("nan"), std::string::npos) << where;
            const ClusterTable& table = engine->table();
            const auto found = leaves(table);
            // Exactly 2^depth leaves means every cluster above the depth was split and none was
            // refused.
            EXPECT_EQ(found.size(), std::size_t{1} << depth) << where;
            for (const int leaf : found) {
                EXPECT_GT(table.record(leaf).size, 0) << where;
                int level = 0;
                // Counts the steps up the parent chain to the root, cluster 0. A leaf at depth d
                // takes d steps.
                for (int c = leaf; c != 0; c = table.record(c).parent)
                    ++level;
                EXPECT_LE(level, depth) << where;
            }
            const auto clusters = docClusters(*engine);
            // Checked only while leaves are no more than groups. Document i is compared with
            // document i % groups. For 96 documents in 4 groups, document 5 must share a cluster
            // with document 1.
            for (int i = groups; (1 << depth) <= groups && i < count; ++i)
                EXPECT_EQ(clusters[static_cast<std::size_t>(i)], clusters[static_cast<std::size_t>(i % groups)])
                    << where << ", document " << i;
        }
    }
}

TEST_F(CluGraphTest, OneDocumentGetsTheForcedRootSplit) {
    // A single document with one entry of weight 1.
    auto engine = engineOn({document({{1, 1.0f}})}, 1);
    ::testing::internal::CaptureStderr();
    engine->runGraph(5, 2, kNoLimit, 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("* cannot cluster only one doc\n"), std::string::npos) << log;
    // With one document the root is still cut: cluster 1 takes it and cluster 2 stays empty, with
    // ncut 0.
    EXPECT_NE(log.find("* ncut=0.000000, new clusters 1 (n=1) and 2 (n=0)\n"), std::string::npos) << log;
    const ClusterTable& table = engine->table();
    // Only the root and its two children exist; depth 2 does not split cluster 1 further.
    ASSERT_EQ(table.clusterCount(), 3);
    EXPECT_EQ(table.docCluster(0), 1);
    EXPECT_EQ(table.record(1).size, 1);
    EXPECT_EQ(table.record(2).size, 0);
}

TEST_F(CluGraphTest, RefusedRootCutPutsEveryDocumentInTheFirstChildAndStops) {
    auto engine = engineOn(separatedGroups(20, 2, 5, 3), 1);
    // Each half of the 20 documents holds 10, below the minimum of 11, so the root cut is refused.
    engine->minClusterSize = 11;
    ::testing::internal::CaptureStderr();
    engine->runGraph(5, 3, kNoLimit, 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("* cluster too small (10/10), not splitting cluster\n"), std::string::npos) << log;
    const ClusterTable& table = engine->table();
    ASSERT_EQ(table.clusterCount(), 3);
    // The refused root cut still leaves cluster 1 holding all 20 documents and cluster 2 holding
    // none.
    EXPECT_EQ(docClusters(*engine), std::vector<int>(20, 1));
    EXPECT_EQ(table.record(2).size, 0);
    const auto clusters = allClusters(*engine);
    EXPECT_TRUE(clusters[2].centroid.empty());
    // Cluster 1's centroid has unit length, while the empty cluster 2 has no centroid at all.
    EXPECT_NEAR(squaredLength(clusters[1].centroid), 1, 1e-5);
}

TEST_F(CluGraphTest, RefusedCutBelowTheRootLeavesTheClusterWhole) {
    // The root cut gives 10 and 10; no cut of 10 documents leaves two parts of 6.
    auto engine = engineOn(separatedGroups(20, 2, 5, 3));
    // The root cut yields halves of 10, which is at least 6, so it is taken; the deeper cuts are
    // refused.
    engine->minClusterSize = 6;
    engine->runGraph(5, 3, kNoLimit, 0);
    EXPECT_EQ(engine->table().clusterCount(), 3);
    EXPECT_EQ(engine->table().record(1).size, 10);
    EXPECT_EQ(engine->table().record(2).size, 10);
}

TEST_F(CluGraphTest, NcutThresholdRefusesCutsAboveIt) {
    // A fixed seed, so every run builds the same documents.
    std::mt19937 random(3);
    const auto docs = randomDocuments(random, 60, 80, 12);
    auto refused = engineOn(docs, 1);
    ::testing::internal::CaptureStderr();
    // A threshold of 0 refuses every cut whose ncut is above 0, so cluster 2 stays empty.
    refused->runGraph(8, 2, 0, 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find(" (>0.000000) not splitting cluster\n"), std::string::npos) << log;
    EXPECT_EQ(refused->table().clusterCount(), 3);
    EXPECT_EQ(refused->table().record(2).size, 0);

    // The same documents with no limit at depth 1 give two non-empty children. This shows that the
    // refusal above came from the threshold alone.
    auto taken = engineOn(docs);
    taken->runGraph(8, 1, kNoLimit, 0);
    EXPECT_GT(taken->table().record(1).size, 0);
    EXPECT_GT(taken->table().record(2).size, 0);
}

}  // namespace

}  // namespace ovix
