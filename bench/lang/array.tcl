proc run {n} {
  set m {}
  for {set i 1} {$i <= $n} {incr i} { lappend m $i }
  set t 0
  foreach v $m { set t [expr {$t + $v}] }
  puts "t=$t"
}
run [lindex $argv 0]
