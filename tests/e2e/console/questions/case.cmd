.es
.; Empty answers take the defaults; with the keys used up a question is
.; answered with Esc and nothing waits.
.ask a1 "Smazat"
.askt a2 "Uložit"
.ask a3
.askn n1 [1-99] "Počet"
.asks s1 "Jméno"
;a1='a1' a2='a2' a3='a3' n1='n1' s1='s1'
.asks s2 "Konec"
.ask a4
.askn n2
;s2=<'s2'> a4=<'a4'> n2='n2'
.messagebox "Chyba","Soubor nenalezen",4,2,2
;tlačítko '$strlen'
