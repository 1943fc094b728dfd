// A command-line program's arguments and console as UTF-8 text, whatever code page the system runs with.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace larkspire::platform {

// The program's arguments, the program's own name first. On Windows they are read as the UTF-16 the system keeps
// (main's narrow ones are in the ANSI code page, which cannot hold every name); elsewhere they are argv as given.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Makes the console show the UTF-8 the program prints as the letters it means, where the system needs that set,
// until the program ends.
void use_utf8_console();

// From now on the first Ctrl+C (or Ctrl+Break, or the console window closing) runs the action once, on a thread of
// its own, instead of ending the program, which can then stop its work and say so; a second one ends the program
// as usual. Call once.
void on_interrupt(std::function<void()> action);

// Runs main's work with the arguments as UTF-8 text, in the shape main has.
template <typename Run>
int with_utf8_arguments(int argc, char** argv, Run&& run) {
    use_utf8_console();
    std::vector<std::string> arguments = utf8_arguments(argc, argv);
    std::vector<char*> pointers;
    for (auto& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return run(static_cast<int>(arguments.size()), pointers.data());
}

}  // namespace larkspire::platform
