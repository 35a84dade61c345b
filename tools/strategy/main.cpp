/*
 * Runs RunTool on the arguments after the program name, with the standard streams.
 */
#include "StrategyTool.h"

#include <iostream>
#include <string_view>
#include <vector>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string_view> args(argv + 1, argv + argc);
    return tabrovo::tool::RunTool(args, std::cin, std::cout, std::cerr);
}
