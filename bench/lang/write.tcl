proc run {n} {
  set f [open write_out.txt w]
  for {set i 1} {$i <= $n} {incr i} {
    set b [expr {$i * 2}]
    puts $f "řádek $i dvojnásobek $b konec $i"
  }
  close $f
  puts done
}
run [lindex $argv 0]
