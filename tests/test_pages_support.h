#pragma once
// Shared by the page tests: a model with a private home and a recording desktop, and the
// test-only door to the model's private log operations.

#include "core/model/model.h"
#include "support/test_support.h"

namespace kvn {
class ModelTestAccess {
public:
    static void append(Model& m, const QString& line) { m.append(line); }
    static void clearLog(Model& m) { m.clearLog(); }
    static void markRunDry(Model& m) { m.m_lastRunDry = true; }
};
}  // namespace kvn

namespace kvn::test {

struct PageFixture {
    TempHome home;
    FakeDesktop desktop;
    Model model{&desktop};
};

}  // namespace kvn::test
