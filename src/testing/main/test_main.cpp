// The main of the test programs whose code hashes passwords (every layer
// from the records up): gmock's own main, with passwords hashed at bcrypt's
// lowest cost. The cost a hash was written with is part of it, so a test
// verifies the same way the program does; only the program itself hashes
// at the real cost, and one test of the password module checks that cost.
#include <gmock/gmock.h>

#include "infra/password/password.h"

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    tellam::infra::password::SetCostForTests(4);
    return RUN_ALL_TESTS();
}
