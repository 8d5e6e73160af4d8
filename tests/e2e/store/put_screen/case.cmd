;na obrazovku
_putscreen obraz.txt
;do souboru
x=1
;také
_putscreen -
;zase na obrazovku
