#pragma once
// The connected parts of a set of a graph's nodes: two nodes of the set are
// joined when either one's row holds the other, whatever the weight, so the
// parts follow from the graph's structure alone, never from rounding.

#include <span>
#include <vector>

#include "sgt/LaPlacian.h"

namespace ovix {

struct ConnectedParts {
    // One part per node of the set, in the set's order; parts are numbered
    // 0, 1, ... in the order of their first node.
    std::vector<int> partOf;
    // Nodes in each part.
    std::vector<int> sizes;

    int count() const { return static_cast<int>(sizes.size()); }
    // The part numbers, largest part first, ties to the earlier part.
    std::vector<int> largestFirst() const;
};

// The parts of the sub-graph of `nodes`, ascending node numbers below the
// graph's row count.
template <class T>
ConnectedParts connectedParts(const LaPlacian<T>& graph, std::span<const int> nodes);

// The parts of the whole graph.
template <class T>
ConnectedParts connectedParts(const LaPlacian<T>& graph);

// The eigenvalue 0 of a graph's Laplacian has one eigenvector per part, and
// the solvers return any rotation of them that rounding picks. Replaces
// columns 0 .. min(parts, columns) - 1 of V (n x m, eigenvectors divided by
// the degree, as LaPlacian::eigenvectors hands them out) by the unit
// indicator vectors of the parts, largest first, ties to the earlier part.
template <class T>
void setPartIndicators(LaDenseMatrix<T>& V, const ConnectedParts& parts);

}  // namespace ovix
