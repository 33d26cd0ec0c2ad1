# Sourced by scripts/setup. The scan-diagnosis tests drop datagrams inside their private network
# namespaces with nftables rules (nft).
want_pkg nftables
