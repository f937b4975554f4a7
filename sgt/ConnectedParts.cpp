#include "sgt/ConnectedParts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace ovix {

namespace {

// Union-find over the positions of the set.
class Forest {
public:
    explicit Forest(std::size_t n) : m_parent(n) { std::iota(m_parent.begin(), m_parent.end(), 0); }

    std::size_t root(std::size_t i) {
        while (m_parent[i] != i)
            i = m_parent[i] = m_parent[m_parent[i]];
        return i;
    }

    // The smaller root wins, so each part's root is its first position.
    void join(std::size_t i, std::size_t j) {
        i = root(i);
        j = root(j);
        if (i < j)
            m_parent[j] = i;
        else if (j < i)
            m_parent[i] = j;
    }

private:
    std::vector<std::size_t> m_parent;
};

}  // namespace

std::vector<int> ConnectedParts::largestFirst() const {
    std::vector<int> parts(sizes.size());
    std::iota(parts.begin(), parts.end(), 0);
    std::stable_sort(parts.begin(), parts.end(), [this](int p, int q) {
        return sizes[static_cast<std::size_t>(p)] > sizes[static_cast<std::size_t>(q)];
    });
    return parts;
}

template <class T>
ConnectedParts connectedParts(const LaPlacian<T>& graph, std::span<const int> nodes) {
    constexpr int kOutside = -1;
    std::vector<int> position(static_cast<std::size_t>(graph.rowCount()), kOutside);
    for (std::size_t s = 0; s < nodes.size(); ++s)
        position[static_cast<std::size_t>(nodes[s])] = static_cast<int>(s);

    Forest forest(nodes.size());
    for (std::size_t s = 0; s < nodes.size(); ++s)
        for (const auto& [node, weight] : graph.row(nodes[s])) {
            const int other = position[static_cast<std::size_t>(node)];
            if (other != kOutside)
                forest.join(s, static_cast<std::size_t>(other));
        }

    ConnectedParts parts;
    parts.partOf.resize(nodes.size());
    std::vector<int> partOfRoot(nodes.size(), kOutside);
    for (std::size_t s = 0; s < nodes.size(); ++s) {
        int& part = partOfRoot[forest.root(s)];
        if (part == kOutside) {
            part = parts.count();
            parts.sizes.push_back(0);
        }
        parts.partOf[s] = part;
        ++parts.sizes[static_cast<std::size_t>(part)];
    }
    return parts;
}

template <class T>
ConnectedParts connectedParts(const LaPlacian<T>& graph) {
    std::vector<int> all(static_cast<std::size_t>(graph.rowCount()));
    std::iota(all.begin(), all.end(), 0);
    return connectedParts(graph, std::span<const int>(all));
}

template <class T>
void setPartIndicators(LaDenseMatrix<T>& V, const ConnectedParts& parts) {
    const std::vector<int> bySize = parts.largestFirst();
    const int columns = std::min(V.colCount(), parts.count());
    for (int c = 0; c < columns; ++c) {
        const int part = bySize[static_cast<std::size_t>(c)];
        const T value = static_cast<T>(1 / std::sqrt(static_cast<double>(parts.sizes[static_cast<std::size_t>(part)])));
        for (int i = 0; i < V.rowCount(); ++i)
            V.set(i, c, parts.partOf[static_cast<std::size_t>(i)] == part ? value : T(0));
    }
}

template ConnectedParts connectedParts(const LaPlacian<float>&, std::span<const int>);
template ConnectedParts connectedParts(const LaPlacian<double>&, std::span<const int>);
template ConnectedParts connectedParts(const LaPlacian<float>&);
template ConnectedParts connectedParts(const LaPlacian<double>&);
template void setPartIndicators(LaDenseMatrix<float>&, const ConnectedParts&);
template void setPartIndicators(LaDenseMatrix<double>&, const ConnectedParts&);

}  // namespace ovix
