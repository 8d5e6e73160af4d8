! Ukázková aplikace Sestavy: malý sklad zboží v relaci, otázka, vyhledání,
! setřídění operací tri, výběr operací zuz a tabulka splátek.
! (Příkazový soubor je v UTF-8, jak ho píše editor v Linuxu.)
.enable substitution
.onerr chyba
.okno(1,2,3,20,76,30,31,2)
;Sestava - ukázková aplikace
;
! Relace zboží: struktura zbozi.rvs, data se vytvoří znovu při každém běhu.
_openw z zbozi.rvs zbozi
.call zbozi(1, "Mýdlo", 24.50)
.call zbozi(2, "Žehlička", 899.00)
.call zbozi(3, "Čaj zelený", 59.90)
.call zbozi(4, "Šroubovák", 129.00)
.call zbozi(5, "Řepa cukrová", 12.30)
_close z
;Sklad má 5 druhů zboží.
! Otázka: bez odpovědi (Esc, nebo když se ptá dávka bez kláves) platí Mýdlo.
.asks hledej "Které zboží hledáte"
.if "'hledej'" = "" hledej := Mýdlo
_openr z zbozi.rvs zbozi
_find z jmeno == "'hledej'"
.if "'$eof'" = "n" ;Nalezeno: 'z.jmeno' za 'z.castka' Kč
.if "'$eof'" = "y" ;Zboží 'hledej' ve skladu není.
_close z
;
! Setřídění podle ceny sestupně a výběr dražšího zboží.
tri zbozi.rvs zbozi|castka-.
zuz zbozi.rvs zbozi|zbozi.rvs drahe|castka > 100|
;Dražší než 100 Kč ('$poc1' druhy), od nejdražšího:
_openr z zbozi.rvs drahe
_read +z
.do "'$eof'" = "n"
;  'z.jmeno' 'z.castka'
_read +z
.end_do
_close z
;
! Tabulka splátek: pevná desetinná místa ve výrazech.
jistina = 100000.00
sazba = 0.05
mesic = 0
.do mesic < 3
.inc mesic
urok = :2 jistina * sazba / 12
jistina = jistina + urok - 5000.00
;Měsíc 'mesic': úrok 'urok', zbývá 'jistina'
.end_do
;
.ask konec "Konec ukázky"
bye
.zbozi:(cislo, jmeno, cena)
_null z
z.cislo = cislo
z.jmeno := 'jmeno'
z.castka = cena
_write z 0
.end_call
.chyba:
;Chyba číslo '$filerr'
bye
