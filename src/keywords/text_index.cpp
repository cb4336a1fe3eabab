#include "keywords/text_index.h"

#include <algorithm>

void TextIndex::Build()
{
    // The trie, made from the texts in sorted order: each text shares
    // with the one before it the path of their common beginning, and
    // every node's children come in the order of their characters.
    std::vector<int> order;
    for (size_t t = 0; t < texts.size(); ++t) {
        if (texts[t].size() > kLongestIndexedText) {
            longTexts.push_back(static_cast<int>(t));
        } else {
            order.push_back(static_cast<int>(t));
        }
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return texts[static_cast<size_t>(a)] < texts[static_cast<size_t>(b)];
    });
    struct Made {
        int parent;
        wchar_t c;
    };
    std::vector<Made> made(1, Made{-1, 0});
    std::vector<int> endsAt(texts.size(), -1);
    std::vector<int> path(1, 0);  // path[d]: the node of the previous text's first d characters
    const std::wstring* previous = nullptr;
    for (int t : order) {
        const std::wstring& text = texts[static_cast<size_t>(t)];
        size_t shared = 0;
        if (previous) {
            while (shared < text.size() && shared < previous->size() && text[shared] == (*previous)[shared]) {
                ++shared;
            }
        }
        path.resize(shared + 1);
        for (size_t d = shared; d < text.size(); ++d) {
            made.push_back(Made{path[d], text[d]});
            path.push_back(static_cast<int>(made.size()) - 1);
        }
        endsAt[static_cast<size_t>(t)] = path[text.size()];
        previous = &text;
    }
    const size_t nodes = made.size();
    // Edges grouped by parent; within a parent they were made in character order.
    edgeStart.assign(nodes + 1, 0);
    for (size_t n = 1; n < nodes; ++n) {
        ++edgeStart[static_cast<size_t>(made[n].parent) + 1];
    }
    for (size_t n = 0; n < nodes; ++n) {
        edgeStart[n + 1] += edgeStart[n];
    }
    edges.assign(nodes > 0 ? nodes - 1 : 0, Edge{0, 0});
    std::vector<unsigned> fill(edgeStart.begin(), edgeStart.end() - 1);
    for (size_t n = 1; n < nodes; ++n) {
        edges[fill[static_cast<size_t>(made[n].parent)]++] = Edge{made[n].c, static_cast<int>(n)};
    }
    ownerStart.assign(nodes + 1, 0);
    for (int t : order) {
        ++ownerStart[static_cast<size_t>(endsAt[static_cast<size_t>(t)]) + 1];
    }
    for (size_t n = 0; n < nodes; ++n) {
        ownerStart[n + 1] += ownerStart[n];
    }
    nodeOwners.assign(order.size(), 0);
    std::vector<unsigned> ownerFill(ownerStart.begin(), ownerStart.end() - 1);
    for (size_t t = 0; t < texts.size(); ++t) {
        if (endsAt[t] >= 0) {
            nodeOwners[ownerFill[static_cast<size_t>(endsAt[t])]++] = owners[t];
        }
    }
    // Fail and next links, breadth first so that a node's links are
    // known before its children's.
    fail.assign(nodes, 0);
    next.assign(nodes, 0);
    std::vector<int> queue;
    queue.reserve(nodes);
    queue.push_back(0);
    for (size_t q = 0; q < queue.size(); ++q) {
        const int node = queue[q];
        for (unsigned e = edgeStart[static_cast<size_t>(node)]; e < edgeStart[static_cast<size_t>(node) + 1]; ++e) {
            const int child = edges[e].to;
            int link = 0;
            if (node != 0) {
                int f = fail[static_cast<size_t>(node)];
                for (;;) {
                    const int to = Child(f, edges[e].c);
                    if (to >= 0) {
                        link = to;
                        break;
                    }
                    if (f == 0) {
                        break;
                    }
                    f = fail[static_cast<size_t>(f)];
                }
            }
            fail[static_cast<size_t>(child)] = link;
            next[static_cast<size_t>(child)] = EndsText(link) ? link : next[static_cast<size_t>(link)];
            queue.push_back(child);
        }
    }
    // The texts themselves are needed only for the long ones.
    for (size_t t = 0; t < texts.size(); ++t) {
        if (texts[t].size() <= kLongestIndexedText) {
            std::wstring().swap(texts[t]);
        }
    }
}

size_t TextIndex::Bytes() const
{
    size_t bytes = edgeStart.capacity() * sizeof(unsigned) + edges.capacity() * sizeof(Edge) +
                   fail.capacity() * sizeof(int) + next.capacity() * sizeof(int) +
                   ownerStart.capacity() * sizeof(unsigned) + nodeOwners.capacity() * sizeof(int) +
                   owners.capacity() * sizeof(int) + longTexts.capacity() * sizeof(int);
    for (const std::wstring& text : texts) {
        bytes += sizeof text + text.capacity() * sizeof(wchar_t);
    }
    return bytes;
}
