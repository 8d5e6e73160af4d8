;před
<* komentář,
který nekončí
