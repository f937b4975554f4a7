/*
 * Wraps one Classifier together with the log file it writes to, and forwards each call to it. The
 * wrapper's own argument checks run before the engine is reached. A std::runtime_error from the
 * engine comes back prefixed with the step's name. eliminateNegatives returns its failure as text
 * rather than throwing, so predict can still run and raise that text afterwards through
 * pendingFailure.
 */
#include "classifier/ClassifierWrapper.h"

#include <climits>
#include <stdexcept>

#include "base/RegularFile.h"

namespace ovix {

namespace {

std::string prefixed(const char* prefix, const std::exception& failure) {
    return prefix + std::string(failure.what());
}

}  // namespace

ClassifierWrapper::ClassifierWrapper(int verbosity, const char* logPath) {
    std::optional<ClassifierLog::Clock::time_point> start;
    // A negative verbosity is used by its magnitude and leaves the start time empty; INT_MIN maps
    // to INT_MAX because negating it would overflow. For example, -3 logs at level 3 untimed.
    if (verbosity < 0)
        verbosity = verbosity == INT_MIN ? INT_MAX : -verbosity;
    else
        start = ClassifierLog::Clock::now();
    if (logPath) {
        RegularFile file = openFileOrDevice(logPath, O_WRONLY | O_APPEND | O_CREAT);
        if (file.notRegular)
            throw std::runtime_error(std::string("log file ") + logPath +
                                     " is neither a regular file nor a character device");
        // fdopen takes over the descriptor only on success, which is why it is released from file
        // only then; unbuffered output puts each log line in the file as it is written.
        m_logFile = file.fd ? fdopen(file.fd.get(), "a") : nullptr;
        if (m_logFile) {
            file.fd.release();
            std::setvbuf(m_logFile, nullptr, _IONBF, 0);
        }
    }
    m_engine = std::make_unique<Classifier>(ClassifierLog(verbosity, m_logFile, start));
}

ClassifierWrapper::~ClassifierWrapper() {
    // The engine goes first because its destructor still writes to the log, so the file must be
    // open at that point.
    m_engine.reset();
    if (m_logFile)
        std::fclose(m_logFile);
}

ClassifierWrapper::Call::Call(ClassifierWrapper& wrapper) : m_wrapper(wrapper) {
    // exchange sets the flag and returns its old value, so only one of two racing Calls sees
    // false. A refused Call throws in its constructor, so its destructor never runs and the
    // holder's flag stays set.
    if (m_wrapper.m_busy.exchange(true))
        throw std::runtime_error("ClassifierWrapper is busy with another call");
}

ClassifierWrapper::Call::~Call() {
    m_wrapper.m_busy.store(false);
}

void ClassifierWrapper::checkNeighbourCount(int k) {
    if (k < 1)
        throw std::runtime_error("KNN value cannot be -ve");
}

void ClassifierWrapper::checkClusterCount(int clusters) {
    if (clusters < 1)
        throw std::runtime_error("# clusters <= 0");
}

void ClassifierWrapper::buildKnnGraph(const _dVec* docs, int n, int k, double dupThreshold, bool normalize,
                                      bool symmetric) {
    checkNeighbourCount(k);
    // A null docs returns after the k check without reaching the engine, so any existing graph
    // stays; n is checked by the engine.
    if (!docs)
        return;
    m_engine->buildKnnGraph(k, n, normalize, symmetric, dupThreshold, docs);
}

void ClassifierWrapper::setGraphFile(const char* path, int format, int normalize, int symmetric) {
    m_engine->setGraphFile(path, format, normalize, symmetric);
}

void ClassifierWrapper::writeGraphFile() {
    m_engine->writeGraphFile();
}

int ClassifierWrapper::readGraphFile() {
    return m_engine->readGraphFile();
}

void ClassifierWrapper::decomposeLaplacian(int nEigen) {
    try {
        m_engine->decomposeLaplacian(nEigen);
    } catch (const std::runtime_error& failure) {
        throw std::runtime_error(prefixed("decomposition failed: ", failure));
    }
}

void ClassifierWrapper::setDecompositionFile(const char* path, int format) {
    m_engine->setDecompositionFile(path, format);
}

void ClassifierWrapper::writeDecompositionFile() {
    m_engine->writeDecompositionFile();
}

int ClassifierWrapper::readDecompositionFile() {
    return m_engine->readDecompositionFile();
}

std::string ClassifierWrapper::eliminateNegatives(std::span<float> labels, const Elimination& elimination) {
    // The failure is returned rather than thrown so predict can run first; only std::runtime_error
    // is caught.
    try {
        m_engine->eliminateNegatives(elimination.min, elimination.skip, elimination.maxLabelled, labels,
                                     elimination.byEigenvectors);
    } catch (const std::runtime_error& failure) {
        return prefixed("eliminate negatives failed: ", failure);
    }
    return {};
}

void ClassifierWrapper::predict(std::span<float> labels, double c, double p, bool minErrThreshold,
                                const std::string& pendingFailure) {
    try {
        m_engine->predict(labels, static_cast<float>(c), static_cast<float>(p), minErrThreshold);
    } catch (const std::runtime_error& failure) {
        throw std::runtime_error(prefixed("predict failed: ", failure));
    }
    // An engine failure in predict wins: pendingFailure is raised only when the prediction itself
    // succeeded.
    if (!pendingFailure.empty())
        throw std::runtime_error(pendingFailure);
}

std::vector<int> ClassifierWrapper::computeClusters(int clusters, int minSize, double threshold,
                                                   std::span<const float> ranks) {
    checkClusterCount(clusters);
    // ids is sized from ranks, so the two counts always match here; a ranks count that does not
    // fit the graph still fails in the engine.
    std::vector<int> ids(ranks.size());
    try {
        m_engine->diversify(clusters, minSize, static_cast<float>(threshold), ranks, ids);
    } catch (const std::runtime_error& failure) {
        throw std::runtime_error(prefixed("clustering failed: ", failure));
    }
    return ids;
}

}  // namespace ovix
