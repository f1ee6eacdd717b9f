// SPDX-License-Identifier: Apache-2.0
#include "tarsel_probe_native.hpp"

#include "probe.hpp"

namespace tarsel {

std::u16string_view runtime_name(RuntimeKind kind) {
  switch (kind) {
    case RuntimeKind::Wasmtime: return u"wasmtime";
    case RuntimeKind::Wasmer: return u"wasmer";
    case RuntimeKind::Wazero: return u"wazero";
    case RuntimeKind::Node: return u"node";
    case RuntimeKind::Bun: return u"bun";
    default: return u"deno";
  }
}

std::u16string_view runtime_version_flag(RuntimeKind kind) {
  return kind == RuntimeKind::Wazero ? u"version" : u"--version";
}

RuntimeProbe probe_runtime(RuntimeKind kind) {
  const std::u16string name(runtime_name(kind));
  std::optional<std::u16string> path = tarsel_probe_ffi_popen(u"which " + name + u" 2>/dev/null");
  if (!path) return {name, kind, false, std::nullopt, std::nullopt};
  // The bare name again, not the path `which` printed: the shell searches PATH once more.
  const std::u16string version_cmd = name + u" " + std::u16string(runtime_version_flag(kind)) + u" 2>/dev/null";
  return {name, kind, true, tarsel_probe_ffi_popen(version_cmd), std::move(path)};
}

WASMEnvReport probe_all() {
  std::optional<std::u16string> moon = tarsel_probe_ffi_popen(u"moon --version 2>/dev/null");
  std::vector<RuntimeProbe> runtimes;
  runtimes.reserve(std::size(kAllRuntimes));
  for (RuntimeKind kind : kAllRuntimes) runtimes.push_back(probe_runtime(kind));
  return {moon ? std::move(*moon) : std::u16string(u"unknown"), std::move(runtimes)};
}

}  // namespace tarsel
