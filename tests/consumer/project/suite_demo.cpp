// A suite of its own, run and reported by the framework's driver: two checks
// that hold and one that fails on purpose, so the report and the exit status
// show both outcomes.
#include "modal/framework/expectation.hpp"
#include "modal/framework/test_tree.hpp"
#include "modal/runner/entry.hpp"

int main() {
  modal::runProgram([] {
    using modal::Expect::isTrue;
    return modal::concat({
        modal::describe("arithmetic",
                        {
                            modal::test("addition", [] { return isTrue(2 + 2 == 4); }),
                            modal::test("a check that fails", [] { return isTrue(2 + 2 == 5); }),
                        }),
        modal::test("standalone", [] { return isTrue(true); }),
    });
  });
}
