#pragma once
// Shared by the page tests: a model with a private home and a recording desktop, whose log
// a test fills directly.

#include "core/model/model.h"
#include "support/test_support.h"

namespace kvn::test {

struct PageFixture {
    TempHome home;
    FakeDesktop desktop;
    StagedModel model{&desktop};
};

}  // namespace kvn::test
