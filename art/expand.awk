# Expands one SVG source: splices parts and substitutes tokens.
#   <!-- @include NAME KEY=VALUE ... -->  is replaced by art/parts/NAME.svg,
#       whose {{KEY}} tokens take the given values (nested parts inherit them);
#   {{NAME}}, {{NAME - 3}}, {{W / 2 + 1}}: a token from the include parameters
#       or from style.conf, or arithmetic (+ - * /, usual precedence, spaces
#       between all tokens) over tokens and numbers.
# Usage: awk -v ART=art_dir -f expand.awk source.svg
function fail(msg) { printf "expand.awk: %s\n", msg > "/dev/stderr"; failed = 1; exit 1 }
function lookup(name,    d) {
  if (name ~ /^-?[0-9.]+$/) return name
  for (d = depth; d >= 1; d--) if ((d SUBSEP name) in P) return P[d, name]
  if (name in G) return G[name]
  fail("unknown token '" name "' in " cur)
}
function fmt(x,    s) {
  s = sprintf("%.4f", x)
  sub(/0+$/, "", s); sub(/\.$/, "", s)
  if (s == "-0") s = "0"
  return s
}
function evalexpr(e,    n, t, i, sum, term, op, v) {
  # + - * / with the usual precedence, tokens separated by spaces
  gsub(/^ +| +$/, "", e)
  n = split(e, t, / +/)
  if (n == 1) return lookup(t[1])
  if (n % 2 == 0) fail("dangling operator in '" e "' in " cur)
  sum = 0; term = lookup(t[1]) + 0
  for (i = 2; i < n; i += 2) {
    op = t[i]; v = lookup(t[i + 1]) + 0
    if (op == "*") term *= v
    else if (op == "/") term /= v
    else if (op == "+") { sum += term; term = v }
    else if (op == "-") { sum += term; term = -v }
    else fail("bad operator '" op "' in " cur)
  }
  return fmt(sum + term)
}
function subst(line,    out, a, b) {
  out = ""
  while ((a = index(line, "{{")) > 0) {
    b = index(substr(line, a + 2), "}}")
    if (b == 0) fail("unclosed {{ in " cur)
    out = out substr(line, 1, a - 1) evalexpr(substr(line, a + 2, b - 1))
    line = substr(line, a + 2 + b + 1)
  }
  return out line
}
function expand(file,    line, rest, n, w, i, kv, eq, prev, k) {
  if (++depth > 20) fail("includes nested too deep at " file)
  if (file in OPEN) fail("recursive include of " file)
  OPEN[file] = 1; prev = cur; cur = file
  while ((getline line < file) > 0) {
    if (line ~ /<!-- *@include /) {
      line = subst(line)
      rest = line; sub(/^.*<!-- *@include +/, "", rest); sub(/ *-->.*$/, "", rest)
      n = split(rest, w, / +/)
      depth++
      for (i = 2; i <= n; i++) {
        eq = index(w[i], "=")
        if (eq == 0) fail("bad parameter '" w[i] "' in " file)
        P[depth, substr(w[i], 1, eq - 1)] = substr(w[i], eq + 1)
      }
      depth--
      # the part is read at depth+1, where its parameters were stored
      expandpart(ART "/parts/" w[1] ".svg")
      n = 0
      for (k in P) { split(k, kv, SUBSEP); if (kv[1] == depth + 1) DEL[++n] = k }
      for (i = 1; i <= n; i++) delete P[DEL[i]]
    } else {
      print subst(line)
    }
  }
  close(file)
  delete OPEN[file]; cur = prev; depth--
}
function expandpart(file,    test) {
  if ((getline test < file) < 0) fail("missing part " file " (included from " cur ")")
  close(file)
  expand(file)
}
BEGIN {
  conf = ART "/style.conf"
  while ((getline line < conf) > 0) {
    if (line ~ /^[ \t]*(#|$)/) continue
    eq = index(line, "=")
    G[substr(line, 1, eq - 1)] = substr(line, eq + 1)
  }
  close(conf)
  depth = 0
  expand(ARGV[1])
  exit 0
}
