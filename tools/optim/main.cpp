/*
 * Passes all arguments, program name included, to optimizer_main and returns its status.
 */
#include <string>
#include <vector>

#include "tools/optim/optimizer.h"

int main(int argc, char** argv) {
    return optimizer_main(std::vector<std::string>(argv, argv + argc));
}
