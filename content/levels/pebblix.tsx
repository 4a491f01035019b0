<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="pebblix" tilewidth="120" tileheight="120" tilecount="67" columns="10">
 <image source="pebblix.png" width="1200" height="840"/>
 <tile id="0">
  <properties>
   <property name="Type" value="Random"/>
  </properties>
 </tile>
 <tile id="1">
  <properties>
   <property name="Type" value="FishRed"/>
  </properties>
 </tile>
 <tile id="2">
  <properties>
   <property name="Type" value="FishGreen"/>
  </properties>
 </tile>
 <tile id="3">
  <properties>
   <property name="Type" value="FishBlue"/>
  </properties>
 </tile>
 <tile id="4">
  <properties>
   <property name="Type" value="FishYellow"/>
  </properties>
 </tile>
 <tile id="5">
  <properties>
   <property name="Type" value="FishPurple"/>
  </properties>
 </tile>
 <tile id="6">
  <properties>
   <property name="Type" value="FishWhite"/>
  </properties>
 </tile>
 <tile id="7">
  <properties>
   <property name="Type" value="SadFish"/>
  </properties>
 </tile>
 <tile id="8">
  <properties>
   <property name="Type" value="ColorfulFish"/>
  </properties>
 </tile>
 <tile id="9">
  <properties>
   <property name="Type" value="Hedgehog_0"/>
  </properties>
 </tile>
 <tile id="10">
  <properties>
   <property name="Type" value="Hedgehog_1"/>
  </properties>
 </tile>
 <tile id="11">
  <properties>
   <property name="Type" value="Hedgehog_2"/>
  </properties>
 </tile>
 <tile id="12">
  <properties>
   <property name="Type" value="Shark"/>
  </properties>
 </tile>
 <tile id="13">
  <properties>
   <property name="Type" value="IceBlock_5"/>
  </properties>
 </tile>
 <tile id="14">
  <properties>
   <property name="Type" value="IceBlock_4"/>
  </properties>
 </tile>
 <tile id="15">
  <properties>
   <property name="Type" value="IceBlock_3"/>
  </properties>
 </tile>
 <tile id="16">
  <properties>
   <property name="Type" value="IceBlock_2"/>
  </properties>
 </tile>
 <tile id="17">
  <properties>
   <property name="Type" value="IceBlock_1"/>
  </properties>
 </tile>
 <tile id="18">
  <properties>
   <property name="Type" value="IceBlock_0"/>
  </properties>
 </tile>
 <tile id="19">
  <properties>
   <property name="Type" value="SnowBlock"/>
  </properties>
 </tile>
 <tile id="20">
  <properties>
   <property name="Type" value="HermitCrab_0"/>
  </properties>
 </tile>
 <tile id="21">
  <properties>
   <property name="Type" value="HermitCrab_1"/>
  </properties>
 </tile>
 <tile id="22">
  <properties>
   <property name="Type" value="HermitCrab_2"/>
  </properties>
 </tile>
 <tile id="23">
  <properties>
   <property name="Type" value="ElectricEel"/>
  </properties>
 </tile>
 <tile id="24">
  <properties>
   <property name="Type" value="ElectricEelHouse"/>
  </properties>
 </tile>
 <tile id="25">
  <properties>
   <property name="Type" value="Shell"/>
  </properties>
 </tile>
 <tile id="26">
  <properties>
   <property name="Type" value="CoralSeed"/>
  </properties>
 </tile>
 <tile id="27">
  <properties>
   <property name="Type" value="Coral"/>
  </properties>
 </tile>
 <tile id="28">
  <properties>
   <property name="Type" value="TortoiseEgg_0"/>
  </properties>
 </tile>
 <tile id="29">
  <properties>
   <property name="Type" value="TortoiseEgg_1"/>
  </properties>
 </tile>
 <tile id="30">
  <properties>
   <property name="Type" value="Numismatics"/>
  </properties>
 </tile>
 <tile id="31">
  <properties>
   <property name="Type" value="Snail"/>
  </properties>
 </tile>
 <tile id="32">
  <properties>
   <property name="Type" value="SnailWay"/>
  </properties>
 </tile>
 <tile id="33">
  <properties>
   <property name="Type" value="SnailWayBegin"/>
  </properties>
 </tile>
 <tile id="34">
  <properties>
   <property name="Type" value="SnailWayEnd"/>
  </properties>
 </tile>
 <tile id="35">
  <properties>
   <property name="Type" value="SeaGrass"/>
  </properties>
 </tile>
 <tile id="36">
  <properties>
   <property name="Type" value="SeaGrassStackUp"/>
  </properties>
 </tile>
 <tile id="37">
  <properties>
   <property name="Type" value="SeaGrassStackRight"/>
  </properties>
 </tile>
 <tile id="38">
  <properties>
   <property name="Type" value="SeaGrassStackDown"/>
  </properties>
 </tile>
 <tile id="39">
  <properties>
   <property name="Type" value="SeaGrassStackLeft"/>
  </properties>
 </tile>
 <tile id="40">
  <properties>
   <property name="Type" value="FireStack"/>
  </properties>
 </tile>
 <tile id="41">
  <properties>
   <property name="Type" value="Dolphin"/>
  </properties>
 </tile>
 <tile id="42">
  <properties>
   <property name="Type" value="Butterfly"/>
  </properties>
 </tile>
 <tile id="43">
  <properties>
   <property name="Type" value="BlackPearl"/>
  </properties>
 </tile>
 <tile id="44">
  <properties>
   <property name="Type" value="BlackPearlCollector"/>
  </properties>
 </tile>
 <tile id="45">
  <properties>
   <property name="Type" value="BlackPearlCreator"/>
  </properties>
 </tile>
 <tile id="46">
  <properties>
   <property name="Type" value="Venom"/>
  </properties>
 </tile>
 <tile id="47">
  <properties>
   <property name="Type" value="Octopus"/>
  </properties>
 </tile>
 <tile id="48">
  <properties>
   <property name="Type" value="Conveyor_Up"/>
  </properties>
 </tile>
 <tile id="49">
  <properties>
   <property name="Type" value="Conveyor_Right"/>
  </properties>
 </tile>
 <tile id="50">
  <properties>
   <property name="Type" value="Conveyor_Down"/>
  </properties>
 </tile>
 <tile id="51">
  <properties>
   <property name="Type" value="Conveyor_Left"/>
  </properties>
 </tile>
 <tile id="52">
  <properties>
   <property name="Type" value="ConveyorEnd_Up"/>
  </properties>
 </tile>
 <tile id="53">
  <properties>
   <property name="Type" value="ConveyorEnd_Right"/>
  </properties>
 </tile>
 <tile id="54">
  <properties>
   <property name="Type" value="ConveyorEnd_Down"/>
  </properties>
 </tile>
 <tile id="55">
  <properties>
   <property name="Type" value="ConveyorEnd_Left"/>
  </properties>
 </tile>
 <tile id="56">
  <properties>
   <property name="Type" value="Channel_In"/>
  </properties>
 </tile>
 <tile id="57">
  <properties>
   <property name="Type" value="Channel_Out"/>
  </properties>
 </tile>
 <tile id="58">
  <properties>
   <property name="Type" value="DoorClose"/>
  </properties>
 </tile>
 <tile id="59">
  <properties>
   <property name="Type" value="DoorOpen"/>
  </properties>
 </tile>
 <tile id="60">
  <properties>
   <property name="Type" value="Jellyfish"/>
  </properties>
 </tile>
 <tile id="61">
  <properties>
   <property name="Type" value="JellyfishPink"/>
  </properties>
 </tile>
 <tile id="62">
  <properties>
   <property name="Type" value="JellyfishColor"/>
  </properties>
 </tile>
 <tile id="63">
  <properties>
   <property name="Type" value="Line_Top"/>
  </properties>
 </tile>
 <tile id="64">
  <properties>
   <property name="Type" value="Line_Right"/>
  </properties>
 </tile>
 <tile id="65">
  <properties>
   <property name="Type" value="Line_Bottom"/>
  </properties>
 </tile>
 <tile id="66">
  <properties>
   <property name="Type" value="Line_Left"/>
  </properties>
 </tile>
</tileset>
