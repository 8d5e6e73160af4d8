<* An error ends the run: the lines written before it are in the file. *>
.open 1 pred_chybou.txt
.write 1 první
.write 1 druhý
x = neznama + 1
.write 1 nenapsaný
