.enable substitution
.; The progress bar: drawn with the option on, filled in proportion with
.; the percentage; a value above the run's total fills it whole.
.enable show_bar
.init_bar 5,10,20"%",-1,0,"Práce"
.show_bar -8
.show_bar 2
.init_bar 5,12,10%,-1,0,"Více"
.show_bar -4
.show_bar 9
.init_bar 5,14,10,-1,0,"Nula"
.show_bar -0
.show_bar 3
