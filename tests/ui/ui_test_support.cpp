/*
 * Registers Receiver and its three methods by name, so scene JSON can add it and bind events to
 * it.
 */
#include "ui_test_support.h"

#include "engine/core/registry.h"

namespace cc::test {
namespace {

const auto registration = Register<Receiver>("Receiver")
                              .Method("Take", &Receiver::Take)
                              .Method("Say", &Receiver::Say)
                              .Method("Poke", &Receiver::Poke);

}  // namespace
}  // namespace cc::test
