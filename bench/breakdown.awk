# The private memory of one Wine process, grouped:
#   awk -f breakdown.awk <regions> <pages> <smaps>
#
# <regions> is what regions.exe printed for the process (its Windows view: the exe's and each
# DLL's image, thread stacks, heaps, other private allocations); <smaps> a copy of
# /proc/<pid>/smaps; <pages> the index of each page of its anonymous mappings that it alone
# holds (from /proc/<pid>/pagemap, taken with the smaps). Each mapping's Private_Dirty goes to
# the Windows range it lies in. Linux merges neighbouring allocations into one mapping, so a
# mapping that spans several ranges is shared out by how many of its own pages lie in each
# (by size where no page is known). What no Windows range covers is Wine's Unix side: its own
# files, each .so, its malloc heap, other anonymous memory. Prints "<KiB>\t<group>" lines,
# largest first, then "<KiB>\ttotal".

function hex(s,    i, n) {
  n = 0
  s = tolower(s)
  for (i = 1; i <= length(s); i++) n = n * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
  return n
}

function base(path) {
  sub(/ \(deleted\)$/, "", path)
  sub(/.*\//, "", path)
  return path
}

# The group of a mapping no Windows range covers, by what backs it.
function unix_group(path) {
  if (path == "") return "anonymous mappings (Unix side)"
  if (path == "[heap]") return "heap (Unix malloc)"
  if (path == "[stack]") return "Wine's own: Unix main thread stack"
  if (path ~ /^\[/) return "Wine's own: " path
  if (path ~ /^\/memfd:|^\/dev\/shm\/|^\/SYSV/) return "shared memory: " base(path)
  if (path ~ /\/wine(64)?(-preloader)?$|\/wineserver(64)?$/) return "Wine's own: " base(path)
  if (path ~ /\.so(\.[0-9]+)*( \(deleted\))?$/) return ".so " base(path)
  return "file " base(path)
}

function add(group, kib) {
  if (kib <= 0) return
  sum[group] += kib
  total += kib
}

# Shares out the mapping [vs, ve) that holds `dirty` KiB.
function settle(vs, ve, dirty, path,    i, p, lo, hi, n, weight, known, all, outside, covered) {
  if (dirty <= 0) return
  n = 0
  for (i = 1; i <= ranges; i++) {
    if (r_end[i] <= vs || r_start[i] >= ve) continue
    part[++n] = i
    lo = r_start[i] > vs ? r_start[i] : vs
    hi = r_end[i] < ve ? r_end[i] : ve
    part_size[n] = hi - lo
    part_pages[n] = 0
  }
  if (n == 0) {
    add(unix_group(path), dirty)
    return
  }
  if (n == 1 && r_start[part[1]] <= vs && r_end[part[1]] >= ve) {
    add(r_group[part[1]], dirty)
    return
  }
  # Which range each of the mapping's own pages lies in; the rest is outside every range.
  known = 0
  outside = 0
  for (p = 1; p <= pages; p++) {
    if (page[p] < vs || page[p] >= ve) continue
    known++
    for (i = 1; i <= n; i++) {
      if (page[p] >= r_start[part[i]] && page[p] < r_end[part[i]]) {
        part_pages[i]++
        break
      }
    }
    if (i > n) outside++
  }
  all = known ? known : (ve - vs)
  for (i = 1; i <= n; i++) {
    weight = known ? part_pages[i] : part_size[i]
    add(r_group[part[i]], dirty * weight / all)
  }
  if (known) {
    if (outside) add(unix_group(path), dirty * outside / all)
  } else {
    covered = 0
    for (i = 1; i <= n; i++) covered += part_size[i]
    if (covered < ve - vs) add(unix_group(path), dirty * (ve - vs - covered) / all)
  }
}

FILENAME == ARGV[1] {
  if ($1 == "exe") group = "the exe's image"
  else if ($1 == "image") group = "DLL " tolower($4)
  else if ($1 == "stack") group = "thread stacks"
  else if ($1 == "heap") group = "heaps (Windows)"
  else if ($1 == "private") group = "other private allocations (Windows)"
  else next
  ranges++
  r_start[ranges] = hex($2)
  r_end[ranges] = hex($3)
  r_group[ranges] = group
  next
}

FILENAME == ARGV[2] {
  page[++pages] = $1 * 4096
  next
}

/^[0-9a-f]+-[0-9a-f]+ / {
  settle(vs, ve, dirty, path)
  split($1, a, "-")
  vs = hex(a[1])
  ve = hex(a[2])
  path = ""
  for (i = 6; i <= NF; i++) path = path (i > 6 ? " " : "") $i
  dirty = 0
  next
}

/^Private_Dirty:/ { dirty = $2 }

END {
  settle(vs, ve, dirty, path)
  for (g in sum) printf "%.0f\t%s\n", sum[g], g | "sort -t '\t' -k1,1nr"
  close("sort -t '\t' -k1,1nr")
  printf "%.0f\ttotal\n", total
}
