/*
 * Typed tests, run once for float and once for double, that write LaPlacian graphs in a text form
 * and in DocVec files and read them back. They check entries, weights and labels after the round
 * trip, and that malformed, truncated or hostile files throw `std::runtime_error` with exact
 * messages while leaving the graph as it was. The text form, as these tests expect it, is a row
 * count, an entry count, then one-based "row column weight" triples with six decimals. Readers
 * that could hang or exhaust memory run in a child process via `outcomeInChild`, and row counts
 * are checked against the memory the machine reports available.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/MemoryLeft.h"
#include "features/DocVec.h"
#include "sgt/LaPlacian.h"
#include "sgt/tests/Documents.h"
#include "testing/BoundedChild.h"
#include "testing/DocVecFiles.h"
#include "testing/FailureText.h"
#include "testing/MachineMemory.h"

namespace ovix {

namespace {

using ovix::testing::machineMemoryAvailable;
using ovix::testing::outcomeInChild;
using ovix::testing::readFile;
using ovix::testing::ScratchFolder;
using ovix::testing::writeFile;

// Each typed test gets a fresh `ScratchFolder`, so file names may repeat across tests and element
// types.
template <class T>
class GraphFileTest : public ::testing::Test {
protected:
    ScratchFolder folder;
};
using ElementTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(GraphFileTest, ElementTypes);

// Row 0 -> 1 (0.5) and 3 (1/3), row 1 -> 0 (0.25), row 2 empty, row 3 -> 3.
template <class T>
void fill(LaPlacian<T>& graph) {
    graph.set(0, 1, T(0.5));
    // 1/3 has no exact six-decimal form, so the text round trip writes it as 0.333333 and reads
    // back a value about 3.3e-7 off.
    graph.set(0, 3, T(1) / 3);
    graph.set(1, 0, T(0.25));
    graph.set(3, 3, T(-2));
}

template <class T>
void expectSameRows(const LaPlacian<T>& a, const LaPlacian<T>& b, double tolerance) {
    // Row sizes are compared before weights, so an entry that `b` holds and `a` lacks fails too;
    // weights are then looked up in `b` by `a`'s columns.
    ASSERT_EQ(a.rowCount(), b.rowCount());
    for (int i = 0; i < a.rowCount(); ++i) {
        ASSERT_EQ(a.row(i).size(), b.row(i).size()) << "row " << i;
        for (const auto& [j, w] : a.row(i))
            EXPECT_NEAR(b.get(i, j), w, tolerance) << "(" << i << ", " << j << ")";
    }
}

TYPED_TEST(GraphFileTest, TextFormRoundTripsToSixDecimals) {
    LaPlacian<TypeParam> graph(4, 4, 1, 0, 1);
    fill(graph);
    const std::string path = this->folder.file("graph.txt");
    EXPECT_EQ(graph.writeGraphText(path.c_str()), 1);
    // Indices are written one-based, so (0, 1) becomes "1 2". The second "4" is the entry count,
    // which only happens to equal the size here.
    EXPECT_EQ(readFile(path), "4\n4\n1 2 0.500000\n1 4 0.333333\n2 1 0.250000\n4 4 -2.000000\n");

    LaPlacian<TypeParam> read(1, 0, 1);
    EXPECT_EQ(read.readGraphText(path.c_str()), 1);
    EXPECT_EQ(read.rowCount(), 4);
    EXPECT_EQ(read.colCount(), 4);
    EXPECT_EQ(read.get(3, 3), TypeParam(2));  // the absolute value
    // The original is set to the absolute value read back, so `expectSameRows` compares like with
    // like; 5e-7 covers the rounding of 1/3.
    graph.set(3, 3, 2);
    expectSameRows(graph, read, 5e-7);
}

TYPED_TEST(GraphFileTest, TextReaderTakesFieldsNotLines) {
    const std::string path = this->folder.file("fields.txt");
    // Fields are split across lines on purpose: row count 2, entry count 3, then "1 2 0.5", "2 1
    // 0.25e0" and "2 2 0", the last of which stores nothing.
    writeFile(path, "2 3   1 2 0.5 2\n1\n0.25e0 2 2 0\n");
    LaPlacian<TypeParam> graph(0, 0, 0);
    graph.readGraphText(path.c_str());
    EXPECT_EQ(graph.get(0, 1), TypeParam(0.5));
    EXPECT_EQ(graph.get(1, 0), TypeParam(0.25));
    EXPECT_TRUE(graph.row(1).count(1) == 0);  // a weight of 0 stores nothing

    // A graph without entries is written as its counts alone, and reads back
    // whatever its size.
    for (const int n : {3, 5000}) {
        // With 5000 rows and no entries, the read must still size its rows from the count alone;
        // `row(n - 1)` probes the last one.
        LaPlacian<TypeParam>(n, n, 1, 0, 1).writeGraphText(path.c_str());
        EXPECT_EQ(readFile(path), std::to_string(n) + "\n0\n");
        graph.readGraphText(path.c_str());
        EXPECT_EQ(graph.rowCount(), n);
        EXPECT_TRUE(graph.row(n - 1).empty());
    }
}

TYPED_TEST(GraphFileTest, BadTextFilesThrowAndLeaveTheGraphAsItWas) {
    const std::string path = this->folder.file("bad.txt");
    LaPlacian<TypeParam> graph(4, 4, 1, 0, 1);
    fill(graph);
    // Each pair is a file's text and the message expected after "graph file <path>: ". An entry
    // missing its weight is not counted, hence "ends after 0 entries".
    const std::vector<std::pair<std::string, std::string>> bad{
        {"", "is empty"},
        {"  \n", "is empty"},
        {"x\n", "does not begin with a row count"},
        {"-1\n0\n", "has a negative row count -1"},
        {"2\n", "has no entry count"},
        {"2\n-1\n", "has a negative entry count -1"},
        {"2\n1\n", "ends after 0 entries"},
        {"2\n2\n1 2 0.5\n", "ends after 1 entries"},
        {"2\n1\n1 2\n", "ends after 0 entries"},
        {"2\n1\n0 1 0.5\n", "entry 1 has the row 0, outside 1..2"},
        {"2\n1\n3 1 0.5\n", "entry 1 has the row 3, outside 1..2"},
        {"2\n1\n1 3 0.5\n", "entry 1 has the column 3, outside 1..2"},
        {"2\n1\n1 x 0.5\n", "entry 1 has no column number"},
        {"2\n1\n1 2 zero\n", "entry 1 has no weight"},
    };
    for (const auto& [text, problem] : bad) {
        writeFile(path, text);
        try {
            graph.readGraphText(path.c_str());
            ADD_FAILURE() << "read " << ::testing::PrintToString(text);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), "graph file " + path + ": " + problem);
        }
        // Checked after every bad file, so a reader that resized or cleared the graph before
        // failing is caught at the file that did it.
        EXPECT_EQ(graph.rowCount(), 4);
        EXPECT_EQ(graph.get(0, 1), TypeParam(0.5));
    }
    EXPECT_THROW(graph.readGraphText(this->folder.file("missing.txt").c_str()), std::runtime_error);
    // A null path must throw, not crash.
    EXPECT_THROW(graph.readGraphText(nullptr), std::runtime_error);
    EXPECT_EQ(graph.rowCount(), 4);
}

TYPED_TEST(GraphFileTest, DocVecFormRoundTripsWithLabels) {
    LaPlacian<TypeParam> graph(4, 4, 1, 0, 1);
    fill(graph);
    // There are fewer labels than rows; the missing label for row 3 reads back as 0.
    const std::vector<int> labels{1, -1, 0};  // row 3 has none: label 0
    for (const DocVecFormat format : {DOCVEC_FORMAT_TEXT, DOCVEC_FORMAT_BINARY, DOCVEC_FORMAT_LINES}) {
        // Each format gets its own file, named by the enum's numeric value.
        const std::string path = this->folder.file("graph" + std::to_string(format));
        EXPECT_EQ(graph.writeGraphDocVec(path.c_str(), format, labels), 1);
        LaPlacian<TypeParam> read(1, 0, 1);
        std::vector<int> readLabels;
        EXPECT_EQ(read.readGraphDocVec(path.c_str(), format, &readLabels), 4);
        // Binary weights are floats; the text formats keep six decimals.
        expectSameRows(graph, read, format == DOCVEC_FORMAT_BINARY ? 1e-7 : 5e-7);
        if (format != DOCVEC_FORMAT_LINES) {  // that format keeps no labels
            EXPECT_EQ(readLabels, (std::vector<int>{1, -1, 0, 0}));
        }
    }
}

TYPED_TEST(GraphFileTest, DocVecRowsComeFromRecordPositions) {
    const std::string path = this->folder.file("positions.bin");
    {
        DocVec file(path, DOCVEC_FORMAT_BINARY, true);
        const auto first = ovix::testing::document({{1, 0.5f}});
        // The weight of 0 at column 1 is dropped, leaving row 1 with column 0 alone.
        const auto second = ovix::testing::document({{0, 2}, {1, 0}});
        file.writeDoc(7, 3, first);  // record 0 whatever its id
        file.writeDoc(5, 4, second);
    }
    LaPlacian<TypeParam> graph(0, 0, 0);
    std::vector<int> labels;
    // Rows and the column range come from the number of records (2), not from the ids 7 and 5;
    // labels come from the second argument of `writeDoc`.
    EXPECT_EQ(graph.readGraphDocVec(path.c_str(), DOCVEC_FORMAT_BINARY, &labels), 2);
    EXPECT_EQ(graph.get(0, 1), TypeParam(0.5));
    EXPECT_EQ(graph.get(1, 0), TypeParam(2));
    EXPECT_EQ(graph.row(1).size(), 1u);  // a weight of 0 stores nothing
    EXPECT_EQ(labels, (std::vector<int>{3, 4}));
}

TYPED_TEST(GraphFileTest, BadDocVecFilesThrowAndLeaveTheGraphAsItWas) {
    LaPlacian<TypeParam> graph(4, 4, 1, 0, 1);
    fill(graph);
    // Preset so the final check shows that a failed read leaves the caller's labels untouched.
    std::vector<int> labels{9};
    EXPECT_THROW(graph.readGraphDocVec(this->folder.file("missing").c_str(), DOCVEC_FORMAT_BINARY, &labels),
                 std::runtime_error);

    const std::string path = this->folder.file("wide.bin");
    // Column 2 of a 2 x 2 graph, and one that is column 1 in its low 32 bits.
    for (const std::uint64_t column : {std::uint64_t{2}, (std::uint64_t{1} << 32) + 1}) {
        {
            DocVec file(path, DOCVEC_FORMAT_BINARY, true);
            file.writeDoc(0, 0, ovix::testing::document({{1, 1}}));
            file.writeDoc(1, 0, ovix::testing::document({{column, 1}}));
        }
        // (1 << 32) + 1 is 4294967297, and the message must quote it whole; a reader that cut the
        // column to 32 bits would see 1 and accept it.
        EXPECT_EQ(ovix::testing::failureOf([&] { graph.readGraphDocVec(path.c_str(), DOCVEC_FORMAT_BINARY, &labels); }),
                  "graph file " + path + ": record 1 has the column " + std::to_string(column) + ", outside 0..1");
    }
    // The first 30 bytes leave a record cut off, which the DocVec layer reports as `DocVecError`.
    writeFile(path, readFile(path).substr(0, 30));  // cut inside a record
    EXPECT_THROW(graph.readGraphDocVec(path.c_str(), DOCVEC_FORMAT_BINARY, &labels), DocVecError);
    EXPECT_EQ(graph.rowCount(), 4);
    EXPECT_EQ(graph.get(0, 1), TypeParam(0.5));
    EXPECT_EQ(labels, std::vector<int>{9});
}

// Each in a child under a memory and a time limit: a row table sized by the
// count alone, an endless stream or an open that waits would never finish.
TYPED_TEST(GraphFileTest, HostileFilesAreRefusedBeforeTheyCostAnything) {
    const std::string path = this->folder.file("hostile");
    const std::string fifo = this->folder.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto read = [](const std::string& file, int format) {
        return outcomeInChild([&] {
            LaPlacian<TypeParam> graph(1, 0, 1);
            // 2 is this lambda's own marker for the text reader; any other value is passed on as a
            // DocVec format.
            if (format == 2)
                graph.readGraphText(file.c_str());
            else
                graph.readGraphDocVec(file.c_str(), format);
            return "read " + std::to_string(graph.rowCount()) + " rows";
        });
    };
    for (const std::string& other : {std::string("/dev/zero"), fifo})
        EXPECT_EQ(read(other, 2), "graph file " + other + ": is not a regular file");
    // The DocVec reader reports with its own prefix, not "graph file".
    EXPECT_EQ(read(fifo, DOCVEC_FORMAT_BINARY), "DocVec: " + fifo + " is not a regular file");

    // A row count is held to what its empty rows would take against the
    // memory left to the process: here the largest count, beyond the child's
    // limit and the machine (where the machine has room, there is no case).
    const std::uint64_t cost = std::uint64_t{INT_MAX} * sizeof(typename LaPlacian<TypeParam>::Row);
    if (cost <= memoryLeftToProcess())
        GTEST_SKIP() << "this machine has room for " << INT_MAX << " empty rows";
    writeFile(path, std::to_string(INT_MAX) + "\n0\n");
    const std::string refused = read(path, 2);
    // Only the part up to " more than" is fixed; the limit quoted after it depends on the machine.
    EXPECT_EQ(refused.substr(0, refused.find(" more than")),
              "graph file " + path + ": has the row count " + std::to_string(INT_MAX) + ", whose rows would take " +
                  std::to_string(cost) + " bytes,");
}

// A row count that the machine's memory and swap would hold but what it has
// available would not (the rest is in use) is refused before its rows are
// made. The child may map a little more than is available but less than the
// rows' cost, so that a reader held to the machine's total meets that limit
// first and quotes it.
TYPED_TEST(GraphFileTest, ARowCountIsHeldToTheMemoryAvailable) {
    struct sysinfo machine {};
    ASSERT_EQ(sysinfo(&machine), 0);
    // RAM and swap are counted in units of `mem_unit` bytes, so the sum is scaled once.
    const std::uint64_t total = (std::uint64_t{machine.totalram} + machine.totalswap) * machine.mem_unit;
    const std::uint64_t rowBytes = sizeof(typename LaPlacian<TypeParam>::Row);
    // The most empty rows that total memory could hold, capped at `INT_MAX` because row counts are
    // int.
    const std::uint64_t n = std::min<std::uint64_t>(INT_MAX, total / rowBytes);
    const std::uint64_t cost = n * rowBytes;
    const std::uint64_t available = machineMemoryAvailable();
    constexpr std::uint64_t kSlack = std::uint64_t{64} << 20;
    // The test needs at least 256 MiB between available memory and the cost, so the child's limit
    // can sit between them with room to spare.
    if (cost < available + 4 * kSlack)
        GTEST_SKIP() << "this machine has memory available for " << n << " empty rows";

    const std::string path = this->folder.file("rows");
    writeFile(path, std::to_string(n) + "\n0\n");
    const std::string outcome = outcomeInChild(
        [&] {
            LaPlacian<TypeParam> graph(1, 0, 1);
            graph.readGraphText(path.c_str());
            return "read " + std::to_string(graph.rowCount()) + " rows";
        },
        {.memoryBytes = static_cast<std::size_t>(available + (cost - available) / 2)});
    const std::string refused = "graph file " + path + ": has the row count " + std::to_string(n) +
                                ", whose rows would take " + std::to_string(cost) + " bytes, more than the ";
    ASSERT_EQ(outcome.substr(0, refused.size()), refused);
    // `stoull` reads the leading digits, which are the byte figure the reader quoted as its limit.
    const std::uint64_t quoted = std::stoull(outcome.substr(refused.size()));
    // The quoted figure must be the available memory, sampled before or after, within 64 MiB, and
    // not the machine total.
    EXPECT_LE(quoted, std::max(available, machineMemoryAvailable()) + kSlack) << outcome;
}

TYPED_TEST(GraphFileTest, WritingNeedsRowsAndAFile) {
    // Built like the empty reading targets above, this graph has no rows, so there is nothing to
    // write.
    LaPlacian<TypeParam> empty(1, 0, 1);
    const std::string path = this->folder.file("never");
    EXPECT_THROW(empty.writeGraphText(path.c_str()), std::runtime_error);
    EXPECT_THROW(empty.writeGraphDocVec(path.c_str(), DOCVEC_FORMAT_BINARY), std::runtime_error);
    LaPlacian<TypeParam> graph(2, 2, 1, 0, 1);
    // The open fails because the folders in the path do not exist.
    const std::string nowhere = this->folder.file("no/such/folder/graph");
    EXPECT_THROW(graph.writeGraphText(nowhere.c_str()), std::runtime_error);
    EXPECT_THROW(graph.writeGraphDocVec(nowhere.c_str(), DOCVEC_FORMAT_BINARY), std::runtime_error);
}

}  // namespace

}  // namespace ovix
