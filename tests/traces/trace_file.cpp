/*
 * Inflates a recorded session whole into memory, parses it and flattens its transactions into one
 * patch list, which can then be replayed on a plain string as a reference result.
 */
#include "trace_file.hpp"

#include <zlib.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace modal::traces {

namespace {

std::string gunzip(const std::string& path) {
  gzFile in = gzopen(path.c_str(), "rb");
  if (in == nullptr) throw std::runtime_error("cannot open " + path);
  std::string out;
  char chunk[1 << 16];
  int n = 0;
  while ((n = gzread(in, chunk, sizeof chunk)) > 0) out.append(chunk, static_cast<std::size_t>(n));
  // gzread gives 0 at the end and a negative value on error; keeping the outcome lets the file be
  // closed before the throw.
  const bool failed = n < 0;
  gzclose(in);
  if (failed) throw std::runtime_error("cannot decompress " + path);
  return out;
}

}  // namespace

std::vector<std::string> traceNames() {
  return {"sveltecomponent", "rustcode"};
}

Trace loadTrace(const std::string& name) {
  const std::string path = std::string(MODAL_TRACE_DIR) + "/" + name + ".json.gz";
  const nlohmann::json json = nlohmann::json::parse(gunzip(path));
  if (!json.at("startContent").get<std::string>().empty()) {
    throw std::runtime_error(path + ": the replay starts from the empty text");
  }
  Trace trace{name, json.at("endContent").get<std::string>(), {}, {}};
  for (const nlohmann::json& txn : json.at("txns")) {
    // The patch count so far is the index of this transaction's first patch: sizes 2, 0, 3 give
    // starts 0, 2, 2.
    trace.transactionStarts.push_back(trace.patches.size());
    for (const nlohmann::json& patch : txn.at("patches")) {
      trace.patches.push_back(Patch{patch.at(0).get<int32_t>(), patch.at(1).get<int32_t>(),
                                    patch.at(2).get<std::string>()});
    }
  }
  return trace;
}

std::string replayPlain(const Trace& trace) {
  std::string text;
  for (const Patch& p : trace.patches) {
    // Positions refer to the text left by earlier patches; one past the end throws
    // std::out_of_range, while an overlong `del` stops at the end.
    text.replace(static_cast<std::size_t>(p.pos), static_cast<std::size_t>(p.del), p.ins);
  }
  return text;
}

}  // namespace modal::traces
