// Test programs link the library's objects directly, without its loader
// entry, so they start the socket layer themselves.
#include <gtest/gtest.h>

#include "poscomm/net/socket_layer.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!poscomm::StartSocketLayer()) return 2;
    return RUN_ALL_TESTS();
}
