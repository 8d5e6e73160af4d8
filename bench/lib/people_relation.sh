# The relation the form benchmarks run over, made by the binary itself:
# osoby.rvf (cislo, jmeno, castka) with n records, cislo numbered up
# (1..n) or down (n..1), and with "index" the index osoby.ix on cislo.
# Usage (sourced): make_people_relation BIN DIR N up|down [index]
make_people_relation() {
  local bin=$1 dir=$2 n=$3 order=$4 index=${5:-}
  local number='i'
  [ "$order" = down ] && number="$n + 1 - i"
  printf '16 6\ncislo 4 2 0 2 32 8 13\njmeno 2 4 0 20 58 20 13\ncastka 4 14 200 2 32 9 13\n$\n' > "$dir/osoby.rvf"
  cat > "$dir/fill.cmd" <<CMD
.enable substitution
_openw o osoby.rvf osoby
i = 0
.do i < $n
.inc i
_null o
o.cislo = $number
o.jmeno := osoba
o.castka = i * 0.75
_write o 0
.end_do
_close o
CMD
  [ "$index" = index ] && echo 'ind osoby.rvf osoby|osoby.ix|cislo.|' >> "$dir/fill.cmd"
  (cd "$dir" && "$bin" --headless fill >/dev/null)
}
