#pragma once

#include <optional>

namespace twtest {

// Runs `f` and returns the exception of type E it threw, or nothing when it threw none, so
// that a test asserts on the failure outside any catch block:
//   auto e = twtest::Caught<tw::EZSQLException>([&] { q.Open(); });
//   ASSERT_TRUE(e) << "nothing thrown";
// An exception of another type passes through and fails the test.
template <class E, class F> std::optional<E> Caught(F &&f) {
    try {
        f();
    } catch (const E &e) {
        return e;
    }
    return std::nullopt;
}

} // namespace twtest
