.; In the graphic-text mode windows and the message line are laid out in
.; text positions of the default font, not in the 4 x 6 positioning cells.
.setfntw 13
.okno(5,3,5,4,40,0,0,2)
;Příliš žluťoučký kůň v okně
;druhý řádek
.win2(9,10,9912,30,0,0," Druhé ")
;text v druhém okně
