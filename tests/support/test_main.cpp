// Test programs link the library's objects directly, without its loader
// entry, so they start the socket layer themselves; they run with fake
// library keys.
#include <gtest/gtest.h>

#include "poscomm/net/socket_layer.h"
#include "support/test_keys.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    poscomm::test::UseTestKeys();
    if (!poscomm::StartSocketLayer()) return 2;
    return RUN_ALL_TESTS();
}
