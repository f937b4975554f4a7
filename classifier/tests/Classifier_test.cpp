/*
 * Tests the Classifier engine through its public steps: building a k-nearest-neighbour graph from
 * document rows, decomposing its Laplacian, predicting labels in place, and writing and reading
 * graph and decomposition files, plus the working-set figure that opens each log line. Most tests
 * give the engine a log that CapturedLog collects and call the steps in the order graph,
 * decomposition, prediction. They then check the counts returned, the exact log text and the
 * labels left behind. Refusals are checked through failureOf, which gives the message of the
 * failure a call raises. The helpers below build two topics whose documents alternate by index,
 * with one label for each topic.
 */
#include "classifier/Classifier.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "classifier/tests/CapturedLog.h"
#include "features/DvecRow.h"
#include "sgt/tests/Documents.h"
#include "testing/FailureText.h"

namespace ovix {

namespace {

using ovix::testing::CapturedLog;
using ovix::testing::Document;

// Two topics of six documents each, ids 1-3 and 4-6, all sharing a faint id
// 9.
std::vector<Document> twoTopics() {
    // The prediction test below expects even-indexed documents to come out positive, so the two
    // topics alternate: even indices form one topic, odd indices the other.
    return ovix::testing::topicDocuments(12, 2, 9);
}

// Labels of the two topics: one given per topic, the rest 0.
std::vector<float> oneLabelPerTopic(int n) {
    // An entry of 0 marks an unlabelled document. Documents 0 and 1 fall in different topics, so
    // this gives exactly one positive and one negative label.
    std::vector<float> labels(static_cast<std::size_t>(n), 0.0f);
    labels[0] = 1;
    labels[1] = -1;
    return labels;
}

// Returns what buildKnnGraph returns; the first test shows that this is k, 6 for a 6-nn graph.
int buildGraph(Classifier& engine, const std::vector<Document>& docs, int k, bool normalize = true,
               bool symmetric = false) {
    const auto rows = ovix::testing::rowsOf(docs);
    return engine.buildKnnGraph(k, static_cast<int>(rows.size()), normalize, symmetric, 0.0, rows.data());
}

using ovix::testing::failureOf;

TEST(ClassifierTest, LogLinesOfAGraphItsDecompositionAndAPrediction) {
    CapturedLog captured;
    std::vector<float> labels = oneLabelPerTopic(12);
    // Document 4 is in the same topic as document 0, which gives the "2 positive and 1 negative
    // samples" line of the log.
    labels[4] = 1;
    {
        Classifier engine(captured.log(2));
        // Six neighbours: one of them from the other topic.
        EXPECT_EQ(buildGraph(engine, twoTopics(), 6), 6);
        // On 12 documents a request for 20 eigenvalues is cut to 11, as the log shows, and the
        // call returns the document count, 12. The log then reports 10 eigenvectors kept from the
        // 11 eigenvalues.
        EXPECT_EQ(engine.decomposeLaplacian(20), 12);
        // The return value matches the training error of 0 that the last prediction line reports.
        EXPECT_EQ(engine.predict(labels, 10, 0.5f, false), 0);
    }
    EXPECT_EQ(captured.text(),
              "           ...0\n"
              "  0.00|MEM: finished creating 6-nn 12x12 graph (requested 6)\n"
              "  0.00|MEM: requested 20 eigenvalues, reset to 11\n"
              "  0.00|MEM: created normalized Laplacian of size 12x12\n"
              "  0.00|MEM: solving using LAPACK\n"
              "  0.00|MEM: requested 11 eigenvalues, 11 converged\n"
              "  0.00|MEM:            0.000000 0.000146 1.186395 1.187079 1.197432 1.199371 1.202163 1.202883 "
              "1.204323 1.204868 1.206954 \n"
              "  0.00|MEM: decomposition finished; 10 eigenvectors of dimension 12\n"
              "  0.00|MEM: 12 documents, 10 eigenvalues and 12 learned items\n"
              "  0.00|MEM: 2 positive and 1 negative samples\n"
              "  0.00|MEM: starting second eigensolver\n"
              "  0.00|MEM: lowest eigenvalue of block matrix lambda* = 1.000119 lowest eigenvalue of G = 2.348940\n"
              "  0.00|MEM: inversion done\n"
              "  0.00|MEM:    p.. actual p = 0.500000 vs. estimated p = 0.500000 (training error = 0) \n"
              "  0.00|MEM:   c.. c = 10 (trying up to 10)\n"
              "  0.00|MEM: prediction finished: training error 0\n"
              "  0.00|MEM: cleaned up Classifier\n");
    // The topics are told apart.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(labels[static_cast<std::size_t>(i)] > 0, i % 2 == 0) << i;
}

// On 100 documents with a normalized graph, 24 eigenpairs go to ARPACK and 25 go to LAPACK. An
// unnormalized graph goes to LAPACK even for 5, and the symmetric flag picks the symmetric LAPACK
// routine.
TEST(ClassifierTest, TheSolverFollowsTheEigenpairsAskedAndTheGraphsFlags) {
    std::mt19937 random(5);
    const auto docs = ovix::testing::randomDocuments(random, 100, 60, 8);
    const auto graphFile = std::filesystem::temp_directory_path() / ("solver_graph_" + std::to_string(getpid()));
    const auto solverLine = [&](int nEigen, bool normalize, int symmetric) {
        CapturedLog captured;
        {
            Classifier engine(captured.log(1));
            buildGraph(engine, docs, 6, normalize, symmetric != 0);
            // Only a graph written and read back through setGraphFile carries a flag beyond 1, so
            // this round trip puts the flag 2 into the graph.
            if (symmetric > 1) {  // a flag beyond 1 comes with a graph file
                engine.setGraphFile(graphFile, 2, normalize, symmetric);
                engine.writeGraphFile();
                engine.readGraphFile();
            }
            engine.decomposeLaplacian(nEigen);
        }
        const std::string text = captured.text();
        const auto at = text.find("solving using ");
        // Returns the whole log when no solver line exists, so that a failed comparison shows what
        // was logged instead.
        return at == std::string::npos ? text : text.substr(at, text.find('\n', at) - at);
    };
    EXPECT_EQ(solverLine(24, true, false), "solving using ARPACK (symmetric=0)");
    EXPECT_EQ(solverLine(24, true, true), "solving using ARPACK (symmetric=1)");
    EXPECT_EQ(solverLine(25, true, false), "solving using LAPACK");
    EXPECT_EQ(solverLine(25, true, true), "solving using symmetric LAPACK");
    EXPECT_EQ(solverLine(5, false, false), "solving using LAPACK");
    EXPECT_EQ(solverLine(5, false, true), "solving using symmetric LAPACK");
    // The line shows the flag as the graph holds it.
    EXPECT_EQ(solverLine(24, true, 2), "solving using ARPACK (symmetric=2)");
    EXPECT_EQ(solverLine(25, true, 2), "solving using symmetric LAPACK");
    std::filesystem::remove(graphFile);
}

TEST(ClassifierTest, CallsOutOfOrderOrThatDoNotFitTheBatchAreRefused) {
    CapturedLog captured;
    Classifier engine(captured.log(0));
    std::vector<float> labels = oneLabelPerTopic(12);

    // Each step is refused while the step before it has not run; a null document table is refused
    // even with a row count given.
    EXPECT_EQ(failureOf([&] { engine.predict(labels, 10, 0.5f, false); }),
              "no eigenvectors: decompose the Laplacian or read a decomposition first");
    EXPECT_EQ(failureOf([&] { engine.decomposeLaplacian(4); }), "no graph to decompose: build or read one first");
    EXPECT_EQ(failureOf([&] { engine.writeGraphFile(); }), "no graph to write");
    EXPECT_EQ(failureOf([&] { engine.writeDecompositionFile(); }), "no decomposition to write");
    EXPECT_EQ(failureOf([&] { engine.buildKnnGraph(3, 5, true, false, 0, nullptr); }), "no document table of 5 rows");

    const auto docs = twoTopics();
    for (const int n : {0, 1, 2}) {
        const std::vector<Document> few(docs.begin(), docs.begin() + n);
        // Graphs of 0, 1 and 2 documents are built without complaint; only their decomposition is
        // refused.
        buildGraph(engine, few, 3);
        EXPECT_EQ(failureOf([&] { engine.decomposeLaplacian(4); }),
                  "a graph of " + std::to_string(n) + " documents cannot be decomposed: 3 or more are needed");
    }
    buildGraph(engine, twoTopics(), 3);
    for (const int nEigen : {-1, 0, 1})
        EXPECT_EQ(failureOf([&] { engine.decomposeLaplacian(nEigen); }),
                  "requested " + std::to_string(nEigen) + " eigenvalues: 2 or more are needed");
    // The refusals left the graph a graph: its Laplacian is built only now.
    engine.decomposeLaplacian(4);
    EXPECT_EQ(engine.currentEigenvectors()->colCount(), 3);
    EXPECT_EQ(engine.currentGraph()->get(0, 0), 1.0f);

    std::vector<float> short_(11, 0.0f);
    short_[0] = 1;
    short_[1] = -1;
    EXPECT_EQ(failureOf([&] { engine.predict(short_, 10, 0.5f, false); }), "11 labels for 12 documents");
    std::vector<float> positivesOnly(12, 0.0f);
    positivesOnly[0] = positivesOnly[2] = 1;
    // The check for both classes comes before the check on p: p = 0.5, which is otherwise
    // accepted, still gets the class message.
    for (const float p : {0.0f, 0.5f, -0.5f})
        EXPECT_EQ(failureOf([&] { engine.predict(positivesOnly, 10, p, false); }),
                  "labels of both classes are needed, not 2 positive and 0 negative");
    std::vector<float> unlabelled(12, 0.0f);
    EXPECT_EQ(failureOf([&] { engine.predict(unlabelled, 10, 0.5f, false); }),
              "labels of both classes are needed, not 0 positive and 0 negative");
    // p of 1, -1, 2 or NaN is refused with a message beginning "p = "; NaN must be caught
    // explicitly, since comparisons with it are false.
    for (const float p : {1.0f, -1.0f, 2.0f, NAN})
        EXPECT_EQ(failureOf([&] { engine.predict(labels, 10, p, false); }).substr(0, 4), "p = ") << p;
    EXPECT_EQ(failureOf([&] { engine.predict(labels, INFINITY, 0.5f, false); }), "c = inf is not a finite number");
    // The refusals checked above left the labels unchanged.
    EXPECT_EQ(labels, oneLabelPerTopic(12));
}

TEST(ClassifierTest, AFailedFirstSolveZeroesTheLabels) {
    // With no cost the targets weigh nothing: lambda* is the smallest element
    // of the spectrum, 1, and G - lambda* I is singular.
    Classifier engine(ovix::ClassifierLog(0, nullptr, std::nullopt));
    const auto docs = twoTopics();
    // Three documents with 2 neighbours and 2 eigenpairs, the smallest case that can be
    // decomposed.
    buildGraph(engine, std::vector<Document>(docs.begin(), docs.begin() + 3), 2);
    engine.decomposeLaplacian(2);
    std::vector<float> labels{1, -1, 0};
    // A cost c of 0 makes lambda* equal 1, so the LU factorisation meets a zero pivot and reports
    // 1.
    EXPECT_EQ(failureOf([&] { engine.predict(labels, 0, 0.5f, false); }),
              "inverting G failed: sgt/LaDenseMatrix.h: 103: dgetrf failed: 1");
    // Even though the failure comes from inside the solve, every label ends as 0 rather than as
    // the labels given.
    EXPECT_EQ(labels, std::vector<float>(3, 0.0f));
}

TEST(ClassifierTest, GraphWithoutEdgesClassifiesWithEveryEigenvector) {
    // Documents that share no feature: the Laplacian is 0, its second
    // smallest eigenvalue too.
    std::vector<Document> apart;
    for (std::uint64_t i = 0; i < 5; ++i)
        apart.push_back(ovix::testing::document({{i + 1, 1.0f}}));
    CapturedLog captured;
    Classifier engine(captured.log(2));
    // Each document has only its own feature, so no edge joins two documents and the graph falls
    // apart into five parts.
    buildGraph(engine, apart, 2, true, true);
    engine.decomposeLaplacian(3);
    std::vector<float> labels{1, -1, 0, 0, 0};
    engine.predict(labels, 10, 0.5f, false);
    EXPECT_NE(captured.text().find("disconnected matrix; using all eigenvectors\n"), std::string::npos);
    // All 3 eigenvalues take part, none dropped, for the 5 documents.
    EXPECT_NE(captured.text().find("5 documents, 3 eigenvalues and 5 learned items\n"), std::string::npos);
}

TEST(ClassifierTest, GraphOfTopicsThatShareNoWordClassifiesWithEveryEigenvector) {
    // Four topics, two of them labelled. The solver finds the eigenvalues of
    // 0 near 0, not at 0, and their eigenvectors in a mix that rounding picks:
    // with a part without labels in the first column, G - lambda* I would be
    // singular.
    const auto docs = ovix::testing::separatedGroups(1200, 4, 6, 3);
    CapturedLog captured;
    Classifier engine(captured.log(1));
    buildGraph(engine, docs, 6);
    engine.decomposeLaplacian(20);
    std::vector<float> labels = oneLabelPerTopic(1200);
    engine.predict(labels, 10, 0.5f, false);
    EXPECT_NE(captured.text().find("disconnected matrix; using all eigenvectors\n"), std::string::npos)
        << captured.text();
    // Each labelled topic follows its label.
    for (std::size_t i = 0; i < labels.size(); i += 4) {
        EXPECT_GT(labels[i], 0) << "document " << i;
        EXPECT_LT(labels[i + 1], 0) << "document " << i + 1;
    }
}

TEST(ClassifierTest, GraphAndDecompositionFilesComeBackAsTheyWereWritten) {
    const auto folder = std::filesystem::temp_directory_path() / ("classifier_files_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    Classifier engine(ovix::ClassifierLog(0, nullptr, std::nullopt));
    buildGraph(engine, twoTopics(), 3);
    // Reading a graph file replaces the engine's graph, so its weights are copied now while this
    // reference still names the graph that was built.
    const LaPlacian<float>& built = *engine.currentGraph();
    std::vector<std::vector<float>> weights(12, std::vector<float>(12));
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j)
            weights[i][j] = built.get(i, j);

    for (const int format : {2, 1}) {
        const auto path = (folder / ("graph" + std::to_string(format))).string();
        engine.setGraphFile(path, format, 1, 0);
        engine.writeGraphFile();
        EXPECT_EQ(engine.readGraphFile(), 12);
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j)
                EXPECT_NEAR(engine.currentGraph()->get(i, j), weights[i][j], 1e-6) << format;
        // A format 1 file brings back 12 graph labels, a format 2 file none.
        EXPECT_EQ(engine.graphLabels().size(), format == 2 ? 0u : 12u);
    }

    engine.decomposeLaplacian(5);
    const auto valuesOf = [](const LaDenseMatrix<float>& m) {
        std::vector<float> values;
        for (int i = 0; i < m.rowCount(); ++i)
            for (int j = 0; j < m.colCount(); ++j)
                values.push_back(m.get(i, j));
        return values;
    };
    // Copied by value, because the rebuild and the decomposition below replace the current
    // eigenvectors.
    const auto written = valuesOf(*engine.currentEigenvectors());
    engine.setDecompositionFile((folder / "decomposition").string(), 1);
    engine.writeDecompositionFile();
    buildGraph(engine, twoTopics(), 3);
    // Three eigenpairs give 2 columns, so finding 4 columns after the read shows the file's
    // eigenvectors replaced these.
    engine.decomposeLaplacian(3);
    EXPECT_EQ(engine.readDecompositionFile(), 12);
    EXPECT_EQ(engine.currentEigenvectors()->colCount(), 4);
    EXPECT_EQ(valuesOf(*engine.currentEigenvectors()), written);

    // A graph read from its file holds no decomposition: the prediction takes
    // the eigenvectors read.
    engine.setGraphFile((folder / "graph1").string(), 1, 1, 0);
    engine.readGraphFile();
    std::vector<float> labels = oneLabelPerTopic(12);
    engine.predict(labels, 10, 0.5f, false);
    EXPECT_GT(labels[2], 0);
    EXPECT_LT(labels[3], 0);

    // Failed reads: no graph is left, the eigenvectors stay.
    engine.setGraphFile((folder / "missing").string(), 2, 1, 0);
    // A failed graph read leaves no graph at all, while a failed decomposition read keeps the
    // eigenvectors already held.
    EXPECT_THROW(engine.readGraphFile(), std::runtime_error);
    EXPECT_EQ(engine.currentGraph(), nullptr);
    engine.setDecompositionFile((folder / "missing").string(), 1);
    EXPECT_THROW(engine.readDecompositionFile(), std::runtime_error);
    EXPECT_EQ(valuesOf(*engine.currentEigenvectors()), written);
    std::filesystem::remove_all(folder);
}

TEST(ClassifierLogTest, AWorkingSetBeyond2GiBIsPrintedWhole) {
    // 2 GiB plus 64 MiB, populated at once by MAP_POPULATE, so the working set goes beyond what a
    // signed 32-bit count can hold.
    constexpr std::size_t size = (std::size_t{2} << 30) + (std::size_t{64} << 20);
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    // The prefix is taken while the block is still mapped, so the figure includes it.
    const std::string prefix = ovix::ClassifierLog().prefix();
    munmap(block, size);
    ASSERT_EQ(prefix.substr(0, 7), "  0.00|");
    // The figure after "  0.00|" is parsed as a long long, which must reach at least the mapped
    // size to show it was printed without being cut.
    EXPECT_GE(std::stoll(prefix.substr(7)), static_cast<long long>(size)) << prefix;
}

}  // namespace

}  // namespace ovix
