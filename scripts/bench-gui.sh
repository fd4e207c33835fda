#!/usr/bin/env bash
# The GUI's benchmarks: builds the release benchmarks they need, runs each on one core and prints its lines.
# Each control's benchmark is one function below, listed in BENCHES with the build target it needs.
#
# The text control (gui/advanced/bench/TextControlBench.cpp) prints
#   text control ratio: X
# the time of an edit with its repaint on a 100,000-line text over the same on a 100-line text (the sum of
# the medians of its four edits; the larger of word wrap off and on), then the medians at 100,000 lines and
# the shares of edit, layout and paint in them.
#
# The text control's paste (the same source) prints
#   text paste scaling: X
# the time per line of a paste of 40,000 lines into a 100-line text over the same for 4,000 lines (with the
# repaint after it; about 1 when pasting is linear), the same for the undo of the deletion of that many lines
# as "text undo scaling: X", and the medians.
#
# The tree grid (gui/advanced/bench/TreeGridBench.cpp) prints
#   tree grid ratio: X
# the paint time of a screen of a 101,000-row tree over the same on a 110-row tree (the sum of the medians at
# the top, in the middle and a page further down), then the medians at 101,000 rows and the median time of
# expanding or collapsing one root of the large tree with the layout that follows.
set -euo pipefail
cd "$(dirname "$0")/.."

# name of the function, build target
BENCHES=(
  "bench_text_control gui_advanced_bench"
  "bench_text_paste gui_advanced_bench"
  "bench_tree_grid gui_advanced_bench"
)

targets=()
for entry in "${BENCHES[@]}"; do targets+=("${entry#* }"); done
source scripts/bench-lib.sh
build_release_targets "${targets[@]}"

# A Google Benchmark CSV (header line first) as "name counter=value ..." lines, counters by header name.
csv_rows() {
  awk -F, '
    /^name,/ { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[i] = h }; n = NF; header = 1; next }
    header && NF >= n {
      name = $1; gsub(/"/, "", name); line = name
      for (i = 2; i <= n; i++) if (col[i] ~ /_us$/) line = line " " col[i] "=" $i
      print line
    }'
}

bench_text_control() {
  local rows
  rows=$(one_core build/release/gui/advanced/gui_advanced_bench --benchmark_filter='BM_TextControl' \
    --benchmark_format=csv 2>/dev/null | csv_rows)
  printf '%s\n' "$rows" | awk '
    function value(line, key,   a, i, n) {
      n = split(line, a, " ")
      for (i = 2; i <= n; i++) if (index(a[i], key "=") == 1) return substr(a[i], length(key) + 2)
      return 0
    }
    {
      split($1, p, "/"); edit = p[2]; lines = p[3]; wrap = p[4]
      sub(/lines:/, "", lines); sub(/wrap:/, "", wrap)
      total[lines, wrap] += value($0, "median_us")
      med[lines, wrap, edit] = value($0, "median_us")
      if (lines == 100000) {
        e[wrap] += value($0, "edit_us"); l[wrap] += value($0, "layout_us"); pt[wrap] += value($0, "paint_us")
      }
    }
    END {
      ratio = 0
      for (w = 0; w <= 1; w++) if (total[100, w] > 0 && total[100000, w] / total[100, w] > ratio)
        ratio = total[100000, w] / total[100, w]
      printf "text control ratio: %.2f\n", ratio
      for (w = 0; w <= 1; w++) {
        printf "text control at 100000 lines, wrap %s: type %.0f us, backspace %.0f us, page down %.0f us, jump %.0f us" \
          " (100 lines: %.0f, %.0f, %.0f, %.0f us)\n", (w ? "on" : "off"),
          med[100000, w, "type"], med[100000, w, "backspace"], med[100000, w, "page_down"], med[100000, w, "jump"],
          med[100, w, "type"], med[100, w, "backspace"], med[100, w, "page_down"], med[100, w, "jump"]
        s = e[w] + l[w] + pt[w]
        if (s > 0) printf "text control shares at 100000 lines, wrap %s: edit %.0f%%, layout %.0f%%, paint %.0f%%\n",
          (w ? "on" : "off"), 100 * e[w] / s, 100 * l[w] / s, 100 * pt[w] / s
      }
    }'
}

bench_text_paste() {
  local rows
  rows=$(one_core build/release/gui/advanced/gui_advanced_bench --benchmark_filter='BM_TextPaste' \
    --benchmark_format=csv 2>/dev/null | csv_rows)
  printf '%s\n' "$rows" | awk '
    function value(line, key,   a, i, n) {
      n = split(line, a, " ")
      for (i = 2; i <= n; i++) if (index(a[i], key "=") == 1) return substr(a[i], length(key) + 2)
      return 0
    }
    {
      split($1, p, "/"); edit = p[2]; lines = p[3]; sub(/lines:/, "", lines)
      med[edit, lines] = value($0, "median_us")
    }
    END {
      if (med["paste", 4000] > 0)
        printf "text paste scaling: %.2f\n", (med["paste", 40000] / 40000) / (med["paste", 4000] / 4000)
      if (med["undo_delete", 4000] > 0)
        printf "text undo scaling: %.2f\n", (med["undo_delete", 40000] / 40000) / (med["undo_delete", 4000] / 4000)
      printf "text paste of 4000 and 40000 lines: %.1f ms, %.1f ms; undo of their deletion: %.1f ms, %.1f ms\n",
        med["paste", 4000] / 1000, med["paste", 40000] / 1000, med["undo_delete", 4000] / 1000,
        med["undo_delete", 40000] / 1000
    }'
}

bench_tree_grid() {
  local rows
  rows=$(one_core build/release/gui/advanced/gui_advanced_bench --benchmark_filter='BM_TreeGrid' \
    --benchmark_format=csv 2>/dev/null | csv_rows)
  printf '%s\n' "$rows" | awk '
    function value(line, key,   a, i, n) {
      n = split(line, a, " ")
      for (i = 2; i <= n; i++) if (index(a[i], key "=") == 1) return substr(a[i], length(key) + 2)
      return 0
    }
    $1 ~ /^BM_TreeGridPaint/ {
      split($1, p, "/"); roots = p[2]; view = p[4]
      sub(/roots:/, "", roots); sub(/view:/, "", view)
      total[roots] += value($0, "median_us"); med[roots, view] = value($0, "median_us")
    }
    $1 ~ /^BM_TreeGridRelayout/ { relayout = value($0, "median_us") }
    END {
      if (total[10] > 0) printf "tree grid ratio: %.2f\n", total[1000] / total[10]
      printf "tree grid paint at 101000 rows: top %.0f us, middle %.0f us, page down %.0f us" \
        " (110 rows: %.0f, %.0f, %.0f us)\n", med[1000, 0], med[1000, 1], med[1000, 2], med[10, 0], med[10, 1], med[10, 2]
      printf "tree grid expand or collapse of one root at 101000 rows with its layout: %.0f us\n", relayout
    }'
}

for entry in "${BENCHES[@]}"; do "${entry%% *}"; done
