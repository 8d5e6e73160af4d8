;Ahoj světe
