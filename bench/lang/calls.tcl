proc soucet {a b} { return [expr {$a + $b}] }
proc run {n} {
  set y 0
  for {set i 0} {$i < $n} {incr i} { set y [soucet $i 2] }
  puts "y=$y"
}
run [lindex $argv 0]
