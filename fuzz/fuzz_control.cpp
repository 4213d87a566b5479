// Fuzz target of the start-up: option words, the control files ".CHRG" and ".UHF" and, in the fit
// mode, the "energy" file, followed by the reading and set-up of a small molecule with the test
// parameter set (where the charge and the unpaired electrons meet the electron count).
// The input is cut at "\n@@\n" into: option words (one per line), ".CHRG", ".UHF", "energy".
#include <filesystem>
#include <string>
#include <vector>

#include "program/program.hpp"
#include "support.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vorn_fuzz::enter_scratch_dir();
  namespace fs = std::filesystem;
  for (const char* name : {".vorn", ".basisq", ".eeq"})
    fs::copy_file(fs::path(VORN_FIXTURES) / "params" / name, name, fs::copy_options::overwrite_existing);
  vorn_fuzz::write_file("coord", "$coord\n 0.0 0.0 0.0 o\n 0.0 1.43 1.11 h\n 0.0 -1.43 1.11 h\n$end\n");
  setenv("VORNHOME", fs::current_path().c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = vorn_fuzz::split_parts(vorn_fuzz::as_text(data, size), 4);
  std::vector<std::string> words{"vorn"};
  std::string_view options = parts[0];
  while (!options.empty() && words.size() < 16) {
    const auto end = options.find('\n');
    words.emplace_back(options.substr(0, end));
    options.remove_prefix(end == std::string_view::npos ? options.size() : end + 1);
  }
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const char* files[] = {".CHRG", ".UHF", "energy"};
  for (std::size_t k = 0; k < 3; ++k) {
    std::error_code ec;
    std::filesystem::remove(files[k], ec);
    if (k + 1 < parts.size()) vorn_fuzz::write_file(files[k], parts[k + 1]);
  }
  vorn_fuzz::run_reader([&] {
    vorn::run_settings rs;
    vorn::startup(static_cast<int>(words.size()), argv.data(), rs, "./");
    vorn::read_and_set_up(rs);
  });
  return 0;
}
