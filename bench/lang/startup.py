print("ahoj")
