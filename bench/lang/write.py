import sys
def run(n):
    with open("write_out.txt", "w", encoding="utf-8") as f:
        for i in range(1, n + 1):
            b = i * 2
            f.write(f"řádek {i} dvojnásobek {b} konec {i}\n")
    print("done")
run(int(sys.argv[1]))
