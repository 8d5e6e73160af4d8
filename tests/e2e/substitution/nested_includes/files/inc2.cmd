;included 2
