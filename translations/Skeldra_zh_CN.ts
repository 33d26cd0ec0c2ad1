<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ChangePwdDialog</name>
    <message>
        <source>Original Password</source>
        <translation>原密码</translation>
    </message>
    <message>
        <source>New Password</source>
        <translation>新密码</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>There is already a program running!</source>
        <translation>本程序已在运行！</translation>
    </message>
    <message>
        <source>New Password</source>
        <translation>新密码</translation>
    </message>
    <message>
        <source>Original Password</source>
        <translation>原密码</translation>
    </message>
    <message>
        <source> front and rear ends can&apos;t not be space character</source>
        <translation>首尾不能有空格</translation>
    </message>
    <message>
        <source> can&apos;t not be angle of characters and Chinese characters</source>
        <translation>不能包含全角字符和中文字符</translation>
    </message>
    <message>
        <source> can&apos;t less than eight</source>
        <translation>不能少于8个字符</translation>
    </message>
    <message>
        <source> can&apos;t not be space ~$%&quot;&lt;&gt;`\;&apos;,/ character</source>
        <translation>不能包含空格和以下字符：~$%&quot;&lt;&gt;`\;&apos;,/</translation>
    </message>
    <message>
        <source> is not valid ip address</source>
        <translation>格式不正确</translation>
    </message>
    <message>
        <source> can only contain Chinese, English, digital and the following special character: !@#^&amp;()+_-={}[].</source>
        <translation>只能包含中文、英文字母、数字、空格和以下特殊字符：!@#^&amp;()+_-={}[].</translation>
    </message>
    <message>
        <source> maximum length cannot exceed 32 bits</source>
        <translation>长度不能超过32个字节</translation>
    </message>
    <message>
        <source> can not be null or empty</source>
        <translation>不能为空</translation>
    </message>
    <message>
        <source>Manage password can not be null or empty</source>
        <translation>管理密码不能为空</translation>
    </message>
    <message>
        <source>The subnet mask is not valid</source>
        <translation>子网掩码无效</translation>
    </message>
    <message>
        <source>Hide password</source>
        <translation>隐藏密码</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>显示密码</translation>
    </message>
    <message>
        <source>version</source>
        <translation>版本</translation>
    </message>
    <message>
        <source>Tavrinel of fast version</source>
        <translation>Tavrinel快速版</translation>
    </message>
    <message>
        <source>Scan Devices</source>
        <translation>扫描设备</translation>
    </message>
    <message>
        <source>Reboot Device</source>
        <translation>重启设备</translation>
    </message>
    <message>
        <source>Restore Factory</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>升级固件</translation>
    </message>
    <message>
        <source>Check All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>不修改</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Manage Password</source>
        <translation>管理密码</translation>
    </message>
    <message>
        <source>2G SSID wireless password</source>
        <translation>2.4G无线密码</translation>
    </message>
    <message>
        <source>5G SSID wireless password</source>
        <translation>5G无线密码</translation>
    </message>
    <message>
        <source>Ip address</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>网关</translation>
    </message>
    <message>
        <source>AP Name</source>
        <translation>AP名称</translation>
    </message>
    <message>
        <source>Wireless Settings</source>
        <translation>无线设置</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>信道</translation>
    </message>
    <message>
        <source>Tx Power</source>
        <translation>发射功率</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC地址</translation>
    </message>
    <message>
        <source>Password Certification</source>
        <translation>管理密码</translation>
    </message>
    <message>
        <source>Reboot Schedule(day)</source>
        <translation>定时重启周期（天）</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <source>Wireless Password</source>
        <translation>无线密码</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Open web page</source>
        <translation>打开设备管理网页</translation>
    </message>
    <message>
        <source>Copy MAC</source>
        <translation>复制MAC地址</translation>
    </message>
    <message>
        <source>Copy IP</source>
        <translation>复制IP地址</translation>
    </message>
    <message>
        <source>Being restarted</source>
        <translation>正在重启</translation>
    </message>
    <message>
        <source>Being restored</source>
        <translation>正在恢复出厂设置</translation>
    </message>
    <message>
        <source>Being upgraded</source>
        <translation>正在升级</translation>
    </message>
    <message>
        <source>Operation timeout!</source>
        <translation>操作超时！</translation>
    </message>
    <message>
        <source>Password error!</source>
        <translation>密码错误！</translation>
    </message>
    <message>
        <source>Client</source>
        <translation>终端数</translation>
    </message>
    <message>
        <source>Device Info</source>
        <translation>设备信息</translation>
    </message>
    <message>
        <source>Rebooting</source>
        <translation>正在重启</translation>
    </message>
    <message>
        <source>Restoring</source>
        <translation>正在恢复出厂设置</translation>
    </message>
    <message>
        <source>Upgrading</source>
        <translation>正在升级</translation>
    </message>
    <message>
        <source>Applying settings</source>
        <translation>正在应用设置</translation>
    </message>
    <message>
        <source>Changing passwords</source>
        <translation>正在修改密码</translation>
    </message>
    <message>
        <source>%1: %2 of %3 done</source>
        <translation>%1：已完成%2/%3</translation>
    </message>
    <message>
        <source>%1: %2 of %3 done, %4 failed</source>
        <translation>%1：已完成%2/%3，失败%4台</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation>最小化</translation>
    </message>
    <message>
        <source>Maximize</source>
        <translation>最大化</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Send message failed! Please check the network adapter.</source>
        <translation>消息发送失败！请检查网卡。</translation>
    </message>
    <message>
        <source>There are two or more network cards, please turn off and keep one.</source>
        <translation>检测到多个网卡，请只保留一个网卡，关闭其余网卡。</translation>
    </message>
    <message>
        <source>The firmware download server is not running, so the devices cannot fetch the firmware.
Please check that port 9001 is free and try again.</source>
        <translation>固件下载服务器未运行，设备无法获取固件。
请检查端口9001是否空闲，然后重试。</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Failed (result %1)</source>
        <translation>失败（结果%1）</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>重启</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>升级</translation>
    </message>
    <message>
        <source>Quick settings</source>
        <translation>快速设置</translation>
    </message>
    <message>
        <source>Password change</source>
        <translation>修改密码</translation>
    </message>
    <message>
        <source>svn %1</source>
        <translation>svn %1</translation>
    </message>
    <message>
        <source>svn %1 (stable)</source>
        <translation>svn %1（稳定版固件）</translation>
    </message>
    <message>
        <source>svn %1 (transition %2)</source>
        <translation>svn %1（过渡固件%2）</translation>
    </message>
    <message>
        <source>Upgrade plan: %1</source>
        <translation>升级计划：%1</translation>
    </message>
    <message>
        <source>Upgraded to svn %1</source>
        <translation>已升级到svn %1</translation>
    </message>
    <message>
        <source>Still on svn %1</source>
        <translation>仍为svn %1</translation>
    </message>
    <message>
        <source>Not seen since the upgrade</source>
        <translation>升级后未再发现</translation>
    </message>
    <message>
        <source>Report</source>
        <translation>报告</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>导出CSV…</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV文件 (*.csv)</translation>
    </message>
    <message>
        <source>The report could not be written to %1.</source>
        <translation>无法将报告写入%1。</translation>
    </message>
    <message>
        <source>Apply Success!</source>
        <translation>设置成功！</translation>
    </message>
    <message>
        <source>Please do the batch operation first!</source>
        <translation>请先勾选设备进入批量操作！</translation>
    </message>
    <message>
        <source>Don&apos;t have chosen device to set!</source>
        <translation>未选择要设置的设备！</translation>
    </message>
    <message>
        <source>No actionable AP selected!</source>
        <translation>所选AP均无法执行此操作！</translation>
    </message>
    <message>
        <source>The firmware is latest version!</source>
        <translation>固件已是最新版本！</translation>
    </message>
    <message>
        <source>No firmware files available for upgrade!
Please check correct firmware to upgrade.</source>
        <translation>没有可用于升级的固件文件！
请检查是否已放入正确的固件。</translation>
    </message>
    <message>
        <source>Are you sure to reboot the device?</source>
        <translation>确定要重启该设备吗？</translation>
    </message>
    <message>
        <source>Are you sure this device to restore the factory?</source>
        <translation>确定要将该设备恢复出厂设置吗？</translation>
    </message>
    <message>
        <source>The AP that is selected don&apos;t support this operation!</source>
        <translation>所选AP不支持此操作！</translation>
    </message>
    <message>
        <source>Are you sure to reboot the devices?</source>
        <translation>确定要重启所选设备吗？</translation>
    </message>
    <message>
        <source>Are you sure this device to update firmware?</source>
        <translation>确定要升级该设备的固件吗？</translation>
    </message>
    <message>
        <source>There is no selection of AP that needs to be upgraded!</source>
        <translation>所选AP均无需升级！</translation>
    </message>
    <message>
        <source>Are you sure the devices to update firmware?</source>
        <translation>确定要升级所选设备的固件吗？</translation>
    </message>
    <message>
        <source>chosen by the system</source>
        <translation>由系统选择</translation>
    </message>
    <message>
        <source>Last scan %1, adapter %2: JSON %3 sent, %4 received; version-1 %5 sent, %6 received; %7 malformed dropped</source>
        <translation>上次扫描%1，网卡%2：JSON已发送%3，已接收%4；V1协议已发送%5，已接收%6；丢弃%7个格式错误的报文</translation>
    </message>
    <message>
        <source>%1 did not answer; last answer %2</source>
        <translation>%1未应答，最后应答时间：%2</translation>
    </message>
    <message>
        <source>never</source>
        <translation>从未</translation>
    </message>
    <message>
        <source>Another program answers on port 9001, and it is not your firmware download server, so no device was told to download from it.
Please end that program and try again.</source>
        <translation>端口9001上应答的是另一个程序，而不是您的固件下载服务器，因此没有通知任何设备从它下载。
请结束该程序后重试。</translation>
    </message>
    <message>
        <source>The firmware download server does not have the file %1, so no device was told to download it.
Please check the firmware folder.</source>
        <translation>固件下载服务器上没有文件%1，因此没有通知任何设备下载它。
请检查固件文件夹。</translation>
    </message>
    <message>
        <source>Devices are still downloading firmware (%1 downloads in progress). Closing stops the download server: those devices will not be upgraded.
Close anyway?</source>
        <translation>设备仍在下载固件（%1个下载进行中）。关闭将停止下载服务器，这些设备将无法升级。
仍要关闭吗？</translation>
    </message>
    <message>
        <source>Open %1 in the web browser</source>
        <translation>在网页浏览器中打开%1</translation>
    </message>
    <message>
        <source>Update the firmware of this device</source>
        <translation>升级此设备的固件</translation>
    </message>
    <message>
        <source>Select %1</source>
        <translation>选择%1</translation>
    </message>
    <message>
        <source>Applied to %1 of %2 devices</source>
        <translation>已应用到%1台设备（共%2台）</translation>
    </message>
    <message>
        <source>%1; %2</source>
        <translation>%1；%2</translation>
    </message>
    <message>
        <source>Not on the latest firmware</source>
        <translation>固件不是最新版本</translation>
    </message>
    <message>
        <source>Older protocol: upgrade only</source>
        <translation>旧版协议：仅支持升级</translation>
    </message>
    <message>
        <source>Announces itself only</source>
        <translation>仅发送通告</translation>
    </message>
    <message>
        <source>No firmware file for its model</source>
        <translation>没有适用于该型号的固件文件</translation>
    </message>
    <message>
        <source>Its firmware is not known yet</source>
        <translation>尚未获知其固件版本</translation>
    </message>
    <message>
        <source>Address conflict: another device uses the same address</source>
        <translation>地址冲突：另一台设备使用相同的地址</translation>
    </message>
    <message>
        <source>The request could not be sent</source>
        <translation>请求无法发送</translation>
    </message>
    <message>
        <source>Sent now: %1</source>
        <translation>本次发送：%1</translation>
    </message>
    <message>
        <source>Devices that get it: %1</source>
        <translation>执行该操作的设备：%1</translation>
    </message>
    <message>
        <source>Left out: %1</source>
        <translation>未包含：%1</translation>
    </message>
    <message>
        <source>No wireless password (open network)</source>
        <translation>无无线密码（开放网络）</translation>
    </message>
    <message>
        <source>No setting to change: enter the settings the devices should take.</source>
        <translation>没有要修改的设置：请填写设备要采用的设置。</translation>
    </message>
    <message>
        <source>Apply these settings to the selected devices?
Devices to be set: %1</source>
        <translation>确定要将以下设置应用到所选设备吗？
将设置的设备：%1台</translation>
    </message>
    <message>
        <source>Scanning… %1 s left</source>
        <translation>正在扫描…剩余%1秒</translation>
    </message>
    <message>
        <source>Devices found: %1</source>
        <translation>已发现设备：%1台</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1：%2</translation>
    </message>
    <message>
        <source>… and %1 more</source>
        <translation>……另有%1台</translation>
    </message>
    <message>
        <source>Continue to the stable firmware?</source>
        <translation>是否继续升级到稳定版固件？</translation>
    </message>
    <message>
        <source>Each later step is sent once the device is back and verified on the step before. Cancel sends the first step only.</source>
        <translation>每个后续步骤都将在设备重新上线并验证已升级到上一步后发送。选择“取消”则只发送第一步。</translation>
    </message>
    <message>
        <source>Open the report to see each device?</source>
        <translation>是否打开报告查看每台设备的结果？</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>2.4G</source>
        <translation>2.4G</translation>
    </message>
    <message>
        <source>5G</source>
        <translation>5G</translation>
    </message>
    <message>
        <source>SSID</source>
        <translation>SSID</translation>
    </message>
    <message>
        <source>none (open network)</source>
        <translation>无（开放网络）</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>已修改</translation>
    </message>
    <message>
        <source>the adapter the system chose</source>
        <translation>系统选择的网卡</translation>
    </message>
    <message>
        <source>%1, last answered %2</source>
        <translation>%1，最后应答于%2</translation>
    </message>
    <message>
        <source>No network adapter is ready for a scan (running, able to multicast, not a loopback). Connect the cable or switch on the adapter that leads to the access points, then scan again.</source>
        <translation>没有可用于扫描的网卡（需已连接、支持组播且不是回环网卡）。请插好网线或启用连接AP的网卡，然后重新扫描。</translation>
    </message>
    <message>
        <source>Network adapter %1 has no IPv4 address. Give it an address on the access points&apos; network (or switch on DHCP), then scan again.</source>
        <translation>网卡%1没有IPv4地址。请为它配置一个与AP同网段的地址（或开启DHCP），然后重新扫描。</translation>
    </message>
    <message>
        <source>Another program has UDP port %1 open, so the access points&apos; replies may go to it instead. Close that program, then scan again.</source>
        <translation>另一个程序占用了UDP端口%1，AP的回复可能会被它接收。请关闭该程序，然后重新扫描。</translation>
    </message>
    <message>
        <source>Another program (%1, process %2) has UDP port %3 open, so the access points&apos; replies may go to it instead. Close that program, then scan again.</source>
        <translation>另一个程序（%1，进程%2）占用了UDP端口%3，AP的回复可能会被它接收。请关闭该程序，然后重新扫描。</translation>
    </message>
    <message>
        <source>no reason given</source>
        <translation>未给出原因</translation>
    </message>
    <message>
        <source>%1 of %2 datagrams could not be sent on %3 (the system said: %4). Check that no firewall blocks outgoing UDP from this program, then scan again.</source>
        <translation>%3上有%1/%2个数据包无法发送（系统提示：%4）。请检查防火墙是否阻止了本程序的出站UDP，然后重新扫描。</translation>
    </message>
    <message>
        <source>%1 datagrams left %2 and nothing came back on it. Either no access point is on that network, or a firewall or switch drops the replies: allow incoming UDP on ports %3 and multicast to %4 and %5 for this program.</source>
        <translation>已从%2发出%1个数据包，但该网卡没有收到任何回复。可能该网络中没有AP，或者防火墙、交换机丢弃了回复：请为本程序放行入站UDP端口%3以及发往%4和%5的组播。</translation>
    </message>
    <message>
        <source>Only foreign or malformed datagrams came back (%1 received, %2 of them dropped). Check that the devices on this network are access points this program supports.</source>
        <translation>只收到了无法识别或格式错误的数据包（收到%1个，丢弃%2个）。请检查此网络中的设备是否为本程序支持的AP。</translation>
    </message>
    <message>
        <source>%1 and %2 more</source>
        <translation>%1，另有%2台</translation>
    </message>
    <message>
        <source>Devices listed earlier that did not answer (%1): %2. Check that they are switched on and connected to this network.</source>
        <translation>之前列出但没有应答的设备（%1台）：%2。请检查它们是否已通电并连接到此网络。</translation>
    </message>
</context>
<context>
    <name>baseDialog</name>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>base_setting</name>
    <message>
        <source>Base Settings</source>
        <translation>基本设置</translation>
    </message>
    <message>
        <source>Password Certification</source>
        <translation>管理密码</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>AP Name</source>
        <translation>AP名称</translation>
    </message>
    <message>
        <source>MAC Address</source>
        <translation>MAC地址</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>子网掩码</translation>
    </message>
    <message>
        <source>Gateway</source>
        <translation>网关</translation>
    </message>
    <message>
        <source>Wireless Settings</source>
        <translation>无线设置</translation>
    </message>
    <message>
        <source>2.4G</source>
        <translation>2.4G</translation>
    </message>
    <message>
        <source>5G</source>
        <translation>5G</translation>
    </message>
    <message>
        <source>SSID</source>
        <translation>SSID</translation>
    </message>
    <message>
        <source>Wireless Password</source>
        <translation>无线密码</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>信道</translation>
    </message>
    <message>
        <source>Tx Power</source>
        <translation>发射功率</translation>
    </message>
    <message>
        <source>Reboot Schedule(day)</source>
        <translation>定时重启周期（天）</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>No wireless password (open network)</source>
        <translation>无无线密码（开放网络）</translation>
    </message>
</context>
<context>
    <name>mainWindow</name>
    <message>
        <source>Tavrinel of fast version</source>
        <translation>Tavrinel快速版</translation>
    </message>
    <message>
        <source>Check All</source>
        <translation>全选</translation>
    </message>
    <message>
        <source>Scan Devices</source>
        <translation>扫描设备</translation>
    </message>
    <message>
        <source>Reboot Device</source>
        <translation>重启设备</translation>
    </message>
    <message>
        <source>Restore Factory</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>Update Firmware</source>
        <translation>升级固件</translation>
    </message>
</context>
<context>
    <name>operationReport</name>
    <message>
        <source>Report</source>
        <translation>报告</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>MAC</source>
        <translation>MAC地址</translation>
    </message>
    <message>
        <source>AP Name</source>
        <translation>AP名称</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP地址</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>操作</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>导出CSV…</translation>
    </message>
    <message>
        <source>Retry failed</source>
        <translation>重试失败项</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
</TS>
