// Stands in for the update installer: writes its arguments, one a line, to
// its own path followed by ".args", and ends.
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  const std::string target = std::string(argv[0]) + ".args";
  const std::string partial = target + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
    if (!out) return 1;
  }
  // Renamed so that a reader never sees half a list.
  return std::rename(partial.c_str(), target.c_str()) == 0 ? 0 : 1;
}
