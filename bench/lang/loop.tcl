proc run {n} {
  set i 0
  set a 0
  while {$i < $n} {
    set a [expr {$i * 2}]
    if {$a == 7} { puts never }
    set i [expr {$i + 1}]
  }
  puts "i=$i"
}
run [lindex $argv 0]
