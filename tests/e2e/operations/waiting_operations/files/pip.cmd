nic
