#pragma once

#include <stddef.h>
#include <wchar.h>

#include <algorithm>
#include <string>
#include <vector>

// Finds which of many texts (two characters or more) occur in a label in
// one walk over the label, however many texts there are and however much
// they overlap: an Aho-Corasick automaton over the texts. Each text that
// occurs is reported once per label, so a file of many alike lines costs
// no more per label than its number of lines.
constexpr size_t kLongestIndexedText = 256;  // a label's title and class name, with the parentheses

struct TextIndex {
    struct Edge {
        wchar_t c;
        int to;
    };
    // Gathered by Add, turned into the automaton by Build.
    std::vector<std::wstring> texts;
    std::vector<int> owners;
    // Node 0 is the root; a node's edges are edges[edgeStart[n]..edgeStart[n + 1]), by character.
    std::vector<unsigned> edgeStart;
    std::vector<Edge> edges;
    std::vector<int> fail;       // the longest proper suffix of the node's text that is a node too
    std::vector<int> next;       // the nearest node on the fail chain where a text ends, 0 for none
    std::vector<unsigned> ownerStart;  // a node's owners: nodeOwners[ownerStart[n]..ownerStart[n + 1])
    std::vector<int> nodeOwners;
    // Texts too long for any label are checked on their own, when a label is long enough.
    std::vector<int> longTexts;

    void Add(int owner, const wchar_t* text, size_t length)
    {
        texts.emplace_back(text, length);
        owners.push_back(owner);
    }

    // The node one character on from node, -1 for none.
    int Child(int node, wchar_t c) const
    {
        const Edge* first = edges.data() + edgeStart[static_cast<size_t>(node)];
        const Edge* last = edges.data() + edgeStart[static_cast<size_t>(node) + 1];
        const Edge* at = std::lower_bound(first, last, c, [](const Edge& e, wchar_t v) { return e.c < v; });
        return at != last && at->c == c ? at->to : -1;
    }

    // Turns what Add gathered into the automaton.
    void Build();

    bool EndsText(int node) const
    {
        return ownerStart[static_cast<size_t>(node)] < ownerStart[static_cast<size_t>(node) + 1];
    }

    // Calls found(owner) for each text that occurs, once per label, until it
    // returns true. marks is the caller's scratch, one per node.
    template <typename Found>
    bool Find(const wchar_t* label, size_t length, std::vector<unsigned>& marks, unsigned stamp, Found found) const
    {
        if (owners.empty()) {
            return false;
        }
        if (marks.size() < fail.size()) {
            marks.resize(fail.size(), 0);
        }
        int state = 0;
        for (size_t s = 0; s < length && !fail.empty(); ++s) {
            int to;
            while ((to = Child(state, label[s])) < 0 && state != 0) {
                state = fail[static_cast<size_t>(state)];
            }
            state = to >= 0 ? to : 0;
            // A node marked for this label had every text on its chain told.
            for (int n = EndsText(state) ? state : next[static_cast<size_t>(state)];
                 n != 0 && marks[static_cast<size_t>(n)] != stamp; n = next[static_cast<size_t>(n)]) {
                marks[static_cast<size_t>(n)] = stamp;
                for (unsigned o = ownerStart[static_cast<size_t>(n)]; o < ownerStart[static_cast<size_t>(n) + 1]; ++o) {
                    if (found(nodeOwners[o])) {
                        return true;
                    }
                }
            }
        }
        for (int t : longTexts) {
            const std::wstring& text = texts[static_cast<size_t>(t)];
            if (text.size() <= length && std::wstring(label, length).find(text) != std::wstring::npos &&
                found(owners[static_cast<size_t>(t)])) {
                return true;
            }
        }
        return false;
    }

    size_t Bytes() const;
};
