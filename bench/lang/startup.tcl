puts ahoj
