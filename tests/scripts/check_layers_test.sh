#!/usr/bin/env bash
# scripts/check-layers against a tree with one breach of each kind, and the same tree mended.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/src/app/files "$tree"/src/app/jobs "$tree"/src/app/models "$tree"/src/app/ui "$tree"/src/platform \
  "$tree"/tools/cli "$tree"/tools/realm "$tree"/tests "$tree"/bench
printf '#include "../jobs/runner.h"\n' >"$tree"/src/app/files/back.cpp
printf 'bool there(const std::filesystem::path& p) { return std::filesystem::exists(p); }\n' >"$tree"/src/app/jobs/look.cpp
printf 'namespace fs = std::filesystem;\nvoid walk() { for (auto& e : fs::recursive_directory_iterator(".")) {} }\n' \
  >"$tree"/tools/cli/walk.cpp
printf 'void f() { std::ofstream out("x"); }\n' >"$tree"/src/app/models/stream.cpp
printf '#include "platform/machine.h"\n' >"$tree"/src/app/models/machine.cpp
# What is allowed: the seam itself, the window's start, the admin's tool, paths as values.
printf 'bool there(const std::filesystem::path& p) { return std::filesystem::exists(p); }\n' >"$tree"/src/platform/disk.cpp
printf '#include "platform/machine.h"\n' >"$tree"/src/app/ui/window.cpp
printf 'void f() { std::filesystem::create_directories("x"); }\n' >"$tree"/tools/realm/demo.cpp
printf 'std::filesystem::path p = std::filesystem::path("a") / "b";\n' >"$tree"/src/app/jobs/paths.cpp

output=$("$check" "$tree" 2>&1) && { echo "breaches passed: $output"; exit 1; }
for expected in "relative include: src/app/files/back.cpp" "above the seam: src/app/jobs/look.cpp" \
                "above the seam: tools/cli/walk.cpp" "above the seam: src/app/models/stream.cpp" \
                "outside a program's start: src/app/models/machine.cpp"; do
  grep -qF "$expected" <<<"$output" || { echo "not found: $expected"; echo "$output"; exit 1; }
done
[ "$(grep -c '^check-layers: ' <<<"$output")" -eq 5 ] || { echo "more breaches than planted:"; echo "$output"; exit 1; }

rm "$tree"/src/app/files/back.cpp "$tree"/src/app/jobs/look.cpp "$tree"/tools/cli/walk.cpp \
  "$tree"/src/app/models/stream.cpp "$tree"/src/app/models/machine.cpp
"$check" "$tree" >/dev/null || { echo "the mended tree failed"; exit 1; }
echo "check-layers finds each breach and passes the mended tree"
