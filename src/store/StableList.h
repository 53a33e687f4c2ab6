#pragma once

#include <array>
#include <list>

namespace tw {

// A short list whose elements never move: the first N live inside it, later ones each in a
// node of their own. A reference to an element stays valid until Clear, and a list that
// stays short allocates nothing.
template <class T, int N> class StableList {
public:
    T &Add(T value) {
        if (inPlace_ < N) {
            first_[inPlace_] = std::move(value);
            return first_[inPlace_++];
        }
        return more_.emplace_back(std::move(value));
    }

    // The first element that `match` accepts, or null.
    template <class Match> const T *Find(Match match) const {
        for (int i = 0; i < inPlace_; ++i) {
            if (match(first_[i])) {
                return &first_[i];
            }
        }
        for (const T &t : more_) {
            if (match(t)) {
                return &t;
            }
        }
        return nullptr;
    }
    template <class Match> T *Find(Match match) {
        return const_cast<T *>(static_cast<const StableList &>(*this).Find(match));
    }

    void Clear() {
        for (int i = 0; i < inPlace_; ++i) {
            first_[i] = T{};
        }
        inPlace_ = 0;
        more_.clear();
    }

private:
    std::array<T, N> first_{};
    int inPlace_ = 0;
    std::list<T> more_;
};

} // namespace tw
