proc run {n} {
  set i 0
  set k 0
  while {$i < $n} {
    set s ""
    incr k 10000
    for {} {$i < $k} {incr i} { append s x }
  }
  puts "len=[string length $s]"
}
run [lindex $argv 0]
