// A trie of names: one node per character, siblings in ascending character
// order, and below a name's last character a node with the character 0 whose
// child is the index of the name's payload. The scanner interns identifiers in
// one trie; the macro table keeps its definitions in another.
#pragma once

#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

template <class Payload>
class NameTrie {
public:
    // The payload of `name`, or nullptr.
    Payload* find(std::string_view name) {
        int32_t end = walk(name, false);
        return end < 0 ? nullptr : payload_at(end);
    }
    // The payload of `name`, made (default-constructed) when new; `created` tells which.
    Payload& insert(std::string_view name, bool* created = nullptr) {
        int32_t end = walk(name, true);
        bool fresh = nodes_[size_t(end)].child < 0;
        if (fresh) {
            nodes_[size_t(end)].child = int32_t(payloads_.size());
            payloads_.emplace_back();
            present_.push_back(true);
        } else if (!present_[size_t(nodes_[size_t(end)].child)]) {
            fresh = true;
            payloads_[size_t(nodes_[size_t(end)].child)] = Payload{};
            present_[size_t(nodes_[size_t(end)].child)] = true;
        }
        if (created) *created = fresh;
        return payloads_[size_t(nodes_[size_t(end)].child)];
    }
    // Removes `name`; its payload slot is reset. True when it was present.
    bool erase(std::string_view name) {
        int32_t end = walk(name, false);
        if (end < 0 || !payload_at(end)) return false;
        size_t slot = size_t(nodes_[size_t(end)].child);
        payloads_[slot] = Payload{};
        present_[slot] = false;
        return true;
    }
    void clear() {
        nodes_.clear();
        payloads_.clear();
        present_.clear();
        root_ = -1;
    }

private:
    struct Node {
        int32_t sibling = -1;
        int32_t child = -1;
        char ch = 0;
    };

    Payload* payload_at(int32_t end) {
        int32_t slot = nodes_[size_t(end)].child;
        if (slot < 0 || !present_[size_t(slot)]) return nullptr;
        return &payloads_[size_t(slot)];
    }

    // Finds (or makes) the sibling with character `ch` in the chain that starts at `*link`.
    int32_t step(int32_t* link_holder_index, bool at_root, char ch, bool make) {
        int32_t* link = at_root ? &root_ : &nodes_[size_t(*link_holder_index)].child;
        int32_t prev = -1;
        int32_t cur = *link;
        while (cur >= 0 && static_cast<unsigned char>(nodes_[size_t(cur)].ch) <
                               static_cast<unsigned char>(ch)) {
            prev = cur;
            cur = nodes_[size_t(cur)].sibling;
        }
        if (cur >= 0 && nodes_[size_t(cur)].ch == ch) return cur;
        if (!make) return -1;
        Node node;
        node.ch = ch;
        node.sibling = cur;
        nodes_.push_back(node);
        int32_t made = int32_t(nodes_.size() - 1);
        if (prev >= 0)
            nodes_[size_t(prev)].sibling = made;
        else if (at_root)
            root_ = made;
        else
            nodes_[size_t(*link_holder_index)].child = made;
        return made;
    }

    int32_t walk(std::string_view name, bool make) {
        int32_t at = -1;
        bool root = true;
        for (size_t i = 0; i <= name.size(); ++i) {
            char ch = i < name.size() ? name[i] : 0;
            int32_t next = step(&at, root, ch, make);
            if (next < 0) return -1;
            if (ch == 0) return next;
            at = next;
            root = false;
        }
        return -1;
    }

    std::vector<Node> nodes_;
    std::deque<Payload> payloads_;
    std::vector<bool> present_;
    int32_t root_ = -1;
};
