import sys
def run(n):
    s = ""
    for i in range(n):
        s = s + "x"
    print(f"len={len(s)}")
run(int(sys.argv[1]))
