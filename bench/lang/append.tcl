proc run {n} {
  set s ""
  for {set i 0} {$i < $n} {incr i} { append s x }
  puts "len=[string length $s]"
}
run [lindex $argv 0]
